#include "shell/MainBar.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Geometry.h"
#include "shell/Icon.h"
#include "shell/KeyboardAccess.h"
#include "shell/QtSeams.h"
#include "tools/DiagWindow.h"
#include "tools/RandomKeyWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QRadioButton>

MainBar::MainBar(Random &random, Messages &messages, FileDialogs &dialogs)
    : m_exit([] { QCoreApplication::exit(0); }), m_keyCommands(m_windows, *this, dialogs, messages),
      m_windows(*this, *this, random, messages)
{
    setObjectName(QStringLiteral("main"));
    // Like the tool windows, a caption with a close box only; unlike them, in the taskbar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(programTitle());
    setWindowIcon(QIcon(programPicture(16, 16)));
    auto *client = new QWidget(this);
    // Black below the menu; the menu keeps the desktop's colours.
    WindowStyle::paintBlack(client);
    setCentralWidget(client);
    // Both options hold state, not input. They lie just below a strip of the bar that clips
    // them, so that no row of them shows however tall the window manager makes the bar.
    auto *options = new QWidget(client);
    options->setGeometry(0, 0, Twips::toPixels(kDesignWidth), Twips::toPixels(240));
    m_inputOption = new QRadioButton(QStringLiteral("input"), options);
    m_inputOption->setObjectName(QStringLiteral("input"));
    m_inputOption->setGeometry(Twips::toPixels(600), Twips::toPixels(240), Twips::toPixels(855),
                               Twips::toPixels(195));
    m_outputOption = new QRadioButton(QStringLiteral("output"), options);
    m_outputOption->setObjectName(QStringLiteral("outputj"));
    m_outputOption->setGeometry(Twips::toPixels(1560), Twips::toPixels(240), Twips::toPixels(855),
                                Twips::toPixels(195));
    // Out of sight, so never where the keyboard's focus goes.
    m_inputOption->setFocusPolicy(Qt::NoFocus);
    m_outputOption->setFocusPolicy(Qt::NoFocus);

    // The Key window's load routine arms the default-key timer; the View items follow the
    // windows the user closes.
    connect(&m_windows, &Windows::keyWindowCreated, this,
            [this] { m_keyCommands.armDefaultKeyTimer(); });
    const auto untick = [this](const char *item) {
        return [this, item] {
            action(QString::fromLatin1(item))->setChecked(false);
        };
    };
    connect(&m_windows, &Windows::keyWindowClosed, this, untick("Keym"));
    connect(&m_windows, &Windows::inputWindowClosed, this, untick("Inputm"));
    connect(&m_windows, &Windows::outputWindowClosed, this, untick("Outputm"));
    connect(&m_windows, &Windows::randomFillClosed, this, untick("rndkeygen"));

    buildMenu();
    KeyboardAccess::giveAccessKeys(menuBar());
    KeyboardAccess::installWindowKeys(this, [this] {
        return QList<QWidget *>{&m_windows.key(), &m_windows.input(), &m_windows.output(), this};
    });
    setFixedSize(Twips::toPixels(kDesignWidth), Twips::toPixels(kDesignHeight));
    winId(); // as for the other windows: let the window system report the frame early
    startUp();
}

MainBar::~MainBar() = default;

QAction *MainBar::action(const QString &name) const
{
    return m_actions.value(name);
}

QAction *MainBar::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    auto *item = menu->addAction(caption);
    item->setObjectName(name);
    m_actions.insert(name, item);
    return item;
}

void MainBar::buildMenu()
{
    QMenuBar *bar = menuBar();
    auto addMenu = [this](auto *parent, const QString &name, const QString &caption) {
        QMenu *menu = parent->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        m_actions.insert(name, menu->menuAction());
        return menu;
    };
    auto checkable = [](QAction *item, bool checked) {
        item->setCheckable(true);
        item->setChecked(checked);
        return item;
    };

    QMenu *file = addMenu(bar, QStringLiteral("File"), QStringLiteral("File"));
    connect(addItem(file, QStringLiteral("New"), QStringLiteral("New")), &QAction::triggered, this,
            [this] {
                m_keyCommands.newKey();
                resetWindows();
            });
    connect(addItem(file, QStringLiteral("Save"), QStringLiteral("Save")), &QAction::triggered,
            this, [this] { m_keyCommands.saveKey(); });
    connect(addItem(file, QStringLiteral("Load"), QStringLiteral("Load")), &QAction::triggered,
            this, [this] { m_keyCommands.loadKey(); });
    connect(addItem(file, QStringLiteral("Exit"), QStringLiteral("Exit")), &QAction::triggered,
            this, &MainBar::endProgram);

    QMenu *edit = addMenu(bar, QStringLiteral("Edit"), QStringLiteral("Edit"));
    // Checked at design; start-up unticks it.
    m_outputToFile =
        checkable(addItem(edit, QStringLiteral("outtt"), QStringLiteral("Output To File")), true);
    addItem(edit, QStringLiteral("randomkey"), QStringLiteral("Random Key Fill"));
    addItem(edit, QStringLiteral("rundiag"), QStringLiteral("Run Diagnostic On Key"));
    QMenu *capitalization =
        addMenu(edit, QStringLiteral("capppp"), QStringLiteral("Capitolization"));
    m_upperCase = checkable(
        addItem(capitalization, QStringLiteral("allcap"), QStringLiteral("All Upper Case")), false);
    m_lowerCase = checkable(
        addItem(capitalization, QStringLiteral("alllower"), QStringLiteral("All Lower Case")),
        false);

    QMenu *view = addMenu(bar, QStringLiteral("View"), QStringLiteral("View"));
    QMenu *windowsMenu = addMenu(view, QStringLiteral("Windows"), QStringLiteral("Windows"));
    checkable(addItem(windowsMenu, QStringLiteral("Keym"), QStringLiteral("Key")), true);
    checkable(addItem(windowsMenu, QStringLiteral("Inputm"), QStringLiteral("Input")), true);
    checkable(addItem(windowsMenu, QStringLiteral("Outputm"), QStringLiteral("Output")), true);
    checkable(addItem(windowsMenu, QStringLiteral("rndkeygen"), QStringLiteral("Random Key Gen")),
              false);
    QAction *resetItem = addItem(view, QStringLiteral("Reseter"), QStringLiteral("Reset Windows"));
    resetItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    resetItem->setShortcutContext(Qt::WindowShortcut);
    // The file commands take the desktop's standard keys, on the main bar as Ctrl+R is.
    const std::pair<const char *, QKeySequence::StandardKey> standardKeys[] = {
        {"New", QKeySequence::New},
        {"Load", QKeySequence::Open},
        {"Save", QKeySequence::Save},
        {"Exit", QKeySequence::Quit},
    };
    for (const auto &[name, keys] : standardKeys) {
        QAction *item = action(QString::fromLatin1(name));
        item->setShortcuts(keys);
        // Not every platform names a key for Quit.
        if (item->shortcuts().isEmpty() && keys == QKeySequence::Quit) {
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        }
        item->setShortcutContext(Qt::WindowShortcut);
    }

    QMenu *aboutMenu = addMenu(bar, QStringLiteral("Aboutblah"), QStringLiteral("About"));
    connect(addItem(aboutMenu, QStringLiteral("About"), QStringLiteral("About")),
            &QAction::triggered, this, &MainBar::showAbout);

    connect(resetItem, &QAction::triggered, this, &MainBar::resetWindows);
    connect(action(QStringLiteral("Keym")), &QAction::triggered, this, [this] {
        toggleWindow(action(QStringLiteral("Keym")), &m_windows.key(), &MainBar::placeKey);
    });
    connect(action(QStringLiteral("Inputm")), &QAction::triggered, this, [this] {
        toggleWindow(action(QStringLiteral("Inputm")), &m_windows.input(), &MainBar::placeInput);
    });
    connect(action(QStringLiteral("Outputm")), &QAction::triggered, this, [this] {
        toggleWindow(action(QStringLiteral("Outputm")), &m_windows.output(), &MainBar::placeOutput);
    });
    QAction *randomFillItem = action(QStringLiteral("rndkeygen"));
    connect(randomFillItem, &QAction::triggered, this, [this, randomFillItem] {
        if (randomFillItem->isChecked()) {
            m_windows.randomFill().show();
            Geometry::settle({&m_windows.randomFill()}, [this] { placeRandomFill(); });
        } else {
            m_windows.randomFill().hide();
        }
    });
    connect(action(QStringLiteral("randomkey")), &QAction::triggered, this, [this, randomFillItem] {
        m_windows.randomFill().show();
        Geometry::settle({&m_windows.randomFill()}, [this] { placeRandomFill(); });
        randomFillItem->setChecked(true);
    });
    connect(action(QStringLiteral("rundiag")), &QAction::triggered, this, [this] {
        QWidget *d = &m_windows.diagnostic();
        d->show();
        Geometry::settle({d}, [this, d] {
            placeDiag();
            Geometry::setHeight(d, Geometry::height(&m_windows.key()));
        });
    });

    // A checkable item has toggled its own mark by the time it reports the click; the other
    // item is unticked first.
    connect(m_upperCase, &QAction::triggered, this, [this] {
        m_lowerCase->setChecked(false);
        m_windows.panes().applyCaseForcing();
    });
    connect(m_lowerCase, &QAction::triggered, this, [this] {
        m_upperCase->setChecked(false);
        m_windows.panes().applyCaseForcing();
    });
}

bool MainBar::upperCase() const
{
    return m_upperCase->isChecked();
}

bool MainBar::lowerCase() const
{
    return m_lowerCase->isChecked();
}

bool MainBar::outputToFile() const
{
    return m_outputToFile->isChecked();
}

void MainBar::stopOutputToFile()
{
    m_outputToFile->setChecked(false);
}

bool MainBar::plaintextSideActive() const
{
    return m_inputOption->isChecked();
}

bool MainBar::ciphertextSideActive() const
{
    return m_outputOption->isChecked();
}

void MainBar::activatePlaintextSide()
{
    m_inputOption->setChecked(true);
}

void MainBar::activateCiphertextSide()
{
    m_outputOption->setChecked(true);
}

void MainBar::startUp()
{
    arrange();
    m_windows.output().show();
    m_windows.input().show();
    m_windows.key().show();
    activateWindow();
    raise();
    m_outputToFile->setChecked(false);
    // On X11 the frames come from the window manager only once the windows are mapped, at its
    // own pace; the arrangement is made again from what it really did until nothing moves.
    Geometry::settle({this, &m_windows.key(), &m_windows.input(), &m_windows.output()},
                     [this] { arrange(); });
}

double MainBar::barHeight() const
{
    // The bar shows its caption and menu and nothing below; where those need more than 600
    // twips, it takes the least height that shows them whole.
    const double frame = Geometry::frameHeight(this);
    return qMax(600.0 - frame, Twips::fromPixels(menuBar()->sizeHint().height())) + frame;
}

void MainBar::arrange()
{
    // Every round works from the design sizes and the frames as they are now, so that it gives
    // the same result however often it runs. The windows come into being as the steps first
    // read them: Random Key Fill, Key, Key Diagnostic, Input and Output.
    Geometry::setHeight(this, barHeight());
    const double designWidth = kDesignWidth + Geometry::frameWidth(this);
    Geometry::setLeft(this, Geometry::screenWidth() / 2 -
                                (Geometry::width(&m_windows.randomFill()) / 2 + designWidth));
    KeyWindow *k = &m_windows.key();
    // The bar's height as the window manager granted it.
    Geometry::setTop(this,
                     Geometry::screenHeight() / 2 - (Geometry::height(k) + Geometry::height(this) +
                                                     Geometry::height(&m_windows.diagnostic())) /
                                                        2);
    InputWindow *i = &m_windows.input();
    const double inputWidth = InputWindow::kDesignWidth + Geometry::frameWidth(i);
    const double inputHeight = InputWindow::kDesignHeight + Geometry::frameHeight(i);
    Geometry::setWidth(i, inputWidth);
    Geometry::setWidth(this, inputWidth + Geometry::width(k));
    // The Output window's load routine gives it the Input window's design size.
    OutputWindow *o = &m_windows.output();
    Geometry::setWidth(o, inputWidth);
    Geometry::setHeight(o, inputHeight);
    Geometry::setHeight(i, Geometry::height(k) - Geometry::height(o));
    placeKey();
    placeInput();
    placeOutput();
}

void MainBar::placeKey()
{
    KeyWindow *k = &m_windows.key();
    Geometry::setLeft(k, Geometry::left(this));
    Geometry::setTop(k, Geometry::top(this) + Geometry::height(this));
}

void MainBar::placeInput()
{
    InputWindow *i = &m_windows.input();
    Geometry::setLeft(i, Geometry::left(this) + Geometry::width(&m_windows.key()));
    Geometry::setTop(i, Geometry::top(this) + Geometry::height(this));
}

void MainBar::placeOutput()
{
    OutputWindow *o = &m_windows.output();
    Geometry::setLeft(o, Geometry::left(this) + Geometry::width(&m_windows.key()));
    Geometry::setTop(o, Geometry::top(this) + Geometry::height(this) +
                            Geometry::height(&m_windows.input()));
}

void MainBar::placeRandomFill()
{
    QWidget *i = &m_windows.input();
    QWidget *r = &m_windows.randomFill();
    Geometry::setLeft(r, Geometry::left(i) + Geometry::width(i));
    Geometry::setTop(r, Geometry::top(i));
    Geometry::setHeight(r, Geometry::height(&m_windows.output()) + Geometry::height(i));
}

void MainBar::placeDiag()
{
    QWidget *k = &m_windows.key();
    QWidget *d = &m_windows.diagnostic();
    Geometry::setTop(d, Geometry::top(k) + Geometry::height(k));
    Geometry::setLeft(d, Geometry::left(k));
}

void MainBar::toggleWindow(QAction *item, QWidget *window, void (MainBar::*place)())
{
    // The item has toggled its own mark already: it now says whether the window is to be shown.
    const bool v = item->isChecked();
    window->setVisible(v);
    item->setChecked(v);
    Geometry::settle({window}, [this, place] { (this->*place)(); });
}

void MainBar::resetWindows()
{
    KeyWindow *k = &m_windows.key();
    InputWindow *i = &m_windows.input();
    OutputWindow *o = &m_windows.output();
    const auto place = [this] {
        placeKey();
        placeInput();
        placeOutput();
    };
    place();
    k->show();
    i->show();
    o->show();
    action(QStringLiteral("Keym"))->setChecked(true);
    action(QStringLiteral("Outputm"))->setChecked(true);
    action(QStringLiteral("Inputm"))->setChecked(true);
    placeRandomFill();
    placeDiag();
    activateWindow();
    raise();
    // Windows shown anew are framed a moment later; the hidden two follow the shown ones.
    Geometry::settle({k, i, o}, [this, place] {
        place();
        placeRandomFill();
        placeDiag();
    });
}

void MainBar::showAbout()
{
    AboutWindow *a = &m_windows.about();
    a->show();
    Geometry::settle({a}, [this, a] {
        Geometry::setLeft(a, Geometry::left(this) + Geometry::width(this) / 2 -
                                 Geometry::width(a) / 2);
        Geometry::setTop(a, Geometry::top(this) + 270);
    });
}

void MainBar::closeEvent(QCloseEvent *event)
{
    event->accept();
    endProgram();
}

void MainBar::endProgram()
{
    m_exit();
}
