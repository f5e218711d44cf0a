#include "shell/MainBar.h"

#include "base/Twips.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyCommands.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Geometry.h"
#include "shell/Icon.h"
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
    : m_exit([] { QCoreApplication::exit(0); }), m_windows(*this, random, messages, dialogs)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(programTitle());
    setWindowIcon(QIcon(programPicture(16, 16)));
    auto *client = new QWidget(this);
    // Black below the menu; the menu keeps the desktop's colours.
    Windows::paintBlack(client);
    setCentralWidget(client);
    // Both options lie below the visible part of the bar: they hold state, not input.
    m_input = new QRadioButton(QStringLiteral("input"), client);
    m_input->setObjectName(QStringLiteral("input"));
    m_input->setGeometry(Twips::toPixels(600), Twips::toPixels(240), Twips::toPixels(855),
                         Twips::toPixels(195));
    m_outputj = new QRadioButton(QStringLiteral("output"), client);
    m_outputj->setObjectName(QStringLiteral("outputj"));
    m_outputj->setGeometry(Twips::toPixels(1560), Twips::toPixels(240), Twips::toPixels(855),
                           Twips::toPixels(195));

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(200);
    m_timer1.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, [this] { defaultKeyTick(m_windows); });

    buildMenu();
    setFixedSize(Twips::toPixels(4710), Twips::toPixels(705));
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
            [this] { New_Click(m_windows); });
    connect(addItem(file, QStringLiteral("Save"), QStringLiteral("Save")), &QAction::triggered,
            this, [this] { Save_Click(m_windows); });
    connect(addItem(file, QStringLiteral("Load"), QStringLiteral("Load")), &QAction::triggered,
            this, [this] { Load_Click(m_windows); });
    connect(addItem(file, QStringLiteral("Exit"), QStringLiteral("Exit")), &QAction::triggered,
            this, &MainBar::endProgram);

    QMenu *edit = addMenu(bar, QStringLiteral("Edit"), QStringLiteral("Edit"));
    // Checked at design; start-up unticks it.
    checkable(addItem(edit, QStringLiteral("outtt"), QStringLiteral("Output To File")), true);
    addItem(edit, QStringLiteral("randomkey"), QStringLiteral("Random Key Fill"));
    addItem(edit, QStringLiteral("rundiag"), QStringLiteral("Run Diagnostic On Key"));
    QMenu *capppp = addMenu(edit, QStringLiteral("capppp"), QStringLiteral("Capitolization"));
    QAction *allcap = checkable(
        addItem(capppp, QStringLiteral("allcap"), QStringLiteral("All Upper Case")), false);
    QAction *alllower = checkable(
        addItem(capppp, QStringLiteral("alllower"), QStringLiteral("All Lower Case")), false);

    QMenu *view = addMenu(bar, QStringLiteral("View"), QStringLiteral("View"));
    QMenu *windowsMenu = addMenu(view, QStringLiteral("Windows"), QStringLiteral("Windows"));
    checkable(addItem(windowsMenu, QStringLiteral("Keym"), QStringLiteral("Key")), true);
    checkable(addItem(windowsMenu, QStringLiteral("Inputm"), QStringLiteral("Input")), true);
    checkable(addItem(windowsMenu, QStringLiteral("Outputm"), QStringLiteral("Output")), true);
    checkable(addItem(windowsMenu, QStringLiteral("rndkeygen"), QStringLiteral("Random Key Gen")),
              false);
    QAction *reseter = addItem(view, QStringLiteral("Reseter"), QStringLiteral("Reset Windows"));
    reseter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    reseter->setShortcutContext(Qt::WindowShortcut);

    QMenu *aboutMenu = addMenu(bar, QStringLiteral("Aboutblah"), QStringLiteral("About"));
    connect(addItem(aboutMenu, QStringLiteral("About"), QStringLiteral("About")),
            &QAction::triggered, this, &MainBar::About_Click);

    connect(reseter, &QAction::triggered, this, &MainBar::Reseter_Click);
    connect(action(QStringLiteral("Keym")), &QAction::triggered, this, [this] {
        toggleWindow(action(QStringLiteral("Keym")), &m_windows.key(), &MainBar::placeKey);
    });
    connect(action(QStringLiteral("Inputm")), &QAction::triggered, this, [this] {
        toggleWindow(action(QStringLiteral("Inputm")), &m_windows.go(), &MainBar::placeInput);
    });
    connect(action(QStringLiteral("Outputm")), &QAction::triggered, this, [this] {
        toggleWindow(action(QStringLiteral("Outputm")), &m_windows.output(), &MainBar::placeOutput);
    });
    QAction *rndkeygen = action(QStringLiteral("rndkeygen"));
    connect(rndkeygen, &QAction::triggered, this, [this, rndkeygen] {
        if (rndkeygen->isChecked()) {
            m_windows.randomkeywin().show();
            Geometry::placeAndSettle(&m_windows.randomkeywin(), [this] { placeRandomFill(); });
        } else {
            m_windows.randomkeywin().hide();
        }
    });
    connect(action(QStringLiteral("randomkey")), &QAction::triggered, this, [this, rndkeygen] {
        m_windows.randomkeywin().show();
        Geometry::placeAndSettle(&m_windows.randomkeywin(), [this] { placeRandomFill(); });
        rndkeygen->setChecked(true);
    });
    connect(action(QStringLiteral("rundiag")), &QAction::triggered, this, [this] {
        QWidget *d = &m_windows.diag();
        d->show();
        Geometry::placeAndSettle(d, [this, d] {
            placeDiag();
            Geometry::setHeight(d, Geometry::height(&m_windows.key()));
        });
    });

    // A checkable item has toggled its own mark by the time it reports the click.
    connect(allcap, &QAction::triggered, this,
            [this, alllower] { caseItemClicked(m_windows, alllower); });
    connect(alllower, &QAction::triggered, this,
            [this, allcap] { caseItemClicked(m_windows, allcap); });
}

void MainBar::armDefaultKeyTimer()
{
    m_timer1.start();
}

void MainBar::startUp()
{
    arrange(false);
    m_dialogFolder = QCoreApplication::applicationDirPath();
    m_windows.output().show();
    m_windows.go().show();
    m_windows.key().show();
    activateWindow();
    raise();
    action(QStringLiteral("outtt"))->setChecked(false);
    // On X11 the frames come from the window manager only once the windows are mapped; when
    // they arrive, the arrangement is made again on the real outer sizes.
    Geometry::settleWhenFramed({this, &m_windows.key(), &m_windows.go(), &m_windows.output()},
                               [this] { arrange(true); });
}

void MainBar::arrange(bool again)
{
    if (again) {
        setFixedSize(Twips::toPixels(4710), Twips::toPixels(705));
        m_windows.go().setFixedSize(Twips::toPixels(5580), Twips::toPixels(1305));
    }
    // The bar shows its caption and menu and nothing below; where those need more than 600
    // twips, it takes the least height that shows them whole.
    const QMargins frame = Geometry::frameMargins(this);
    const double menuOuter =
        Twips::fromPixels(menuBar()->sizeHint().height() + frame.top() + frame.bottom());
    Geometry::setHeight(this, qMax(600.0, menuOuter));
    Geometry::setLeft(this,
                      Geometry::screenWidth() / 2 -
                          (Geometry::width(&m_windows.randomkeywin()) / 2 + Geometry::width(this)));
    // The windows come into being as the steps first read them: Random Key Fill above, then
    // Key, Key Diagnostic, Input and Output.
    KeyWindow *k = &m_windows.key();
    Geometry::setTop(this,
                     Geometry::screenHeight() / 2 - (Geometry::height(k) + Geometry::height(this) +
                                                     Geometry::height(&m_windows.diag())) /
                                                        2);
    InputWindow *i = &m_windows.go();
    Geometry::setWidth(this, Geometry::width(i) + Geometry::width(k));
    OutputWindow *o = &m_windows.output();
    if (again) {
        m_windows.placeOutputUnderInput();
    }
    Geometry::setHeight(i, Geometry::height(k) - Geometry::height(o));
    Geometry::setLeft(k, Geometry::left(this));
    Geometry::setTop(k, Geometry::top(this) + Geometry::height(this));
    Geometry::setLeft(i, Geometry::left(this) + Geometry::width(k));
    Geometry::setTop(i, Geometry::top(this) + Geometry::height(this));
    Geometry::setLeft(o, Geometry::left(this) + Geometry::width(k));
    Geometry::setTop(o, Geometry::top(this) + Geometry::height(this) + Geometry::height(i));
}

void MainBar::placeKey()
{
    KeyWindow *k = &m_windows.key();
    Geometry::setLeft(k, Geometry::left(this));
    Geometry::setTop(k, Geometry::top(this) + Geometry::height(this));
}

void MainBar::placeInput()
{
    InputWindow *i = &m_windows.go();
    Geometry::setLeft(i, Geometry::left(this) + Geometry::width(&m_windows.key()));
    Geometry::setTop(i, Geometry::top(this) + Geometry::height(this));
}

void MainBar::placeOutput()
{
    OutputWindow *o = &m_windows.output();
    Geometry::setLeft(o, Geometry::left(this) + Geometry::width(&m_windows.key()));
    Geometry::setTop(o, Geometry::top(this) + Geometry::height(this) +
                            Geometry::height(&m_windows.go()));
}

void MainBar::placeRandomFill()
{
    QWidget *i = &m_windows.go();
    QWidget *r = &m_windows.randomkeywin();
    Geometry::setLeft(r, Geometry::left(i) + Geometry::width(i));
    Geometry::setTop(r, Geometry::top(i));
    Geometry::setHeight(r, Geometry::height(&m_windows.output()) + Geometry::height(i));
}

void MainBar::placeDiag()
{
    QWidget *k = &m_windows.key();
    QWidget *d = &m_windows.diag();
    Geometry::setTop(d, Geometry::top(k) + Geometry::height(k));
    Geometry::setLeft(d, Geometry::left(k));
}

void MainBar::toggleWindow(QAction *item, QWidget *window, void (MainBar::*place)())
{
    // The item has toggled its own mark already: it now says whether the window is to be shown.
    const bool v = item->isChecked();
    window->setVisible(v);
    item->setChecked(v);
    Geometry::placeAndSettle(window, [this, place] { (this->*place)(); });
}

void MainBar::Reseter_Click()
{
    placeKey();
    placeInput();
    placeOutput();
    m_windows.key().show();
    m_windows.go().show();
    m_windows.output().show();
    action(QStringLiteral("Keym"))->setChecked(true);
    action(QStringLiteral("Outputm"))->setChecked(true);
    action(QStringLiteral("Inputm"))->setChecked(true);
    placeRandomFill();
    placeDiag();
    activateWindow();
    raise();
}

void MainBar::About_Click()
{
    AboutWindow *a = &m_windows.aboutd();
    a->show();
    Geometry::placeAndSettle(a, [this, a] {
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
