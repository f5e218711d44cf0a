#include "shell/MainBar.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/PaneRoutines.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
#include "shell/Geometry.h"
#include "shell/Icon.h"
#include "shell/KeyboardAccess.h"
#include "shell/QtSeams.h"
#include "tools/DiagWindow.h"
#include "tools/RandomFillWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>

MainBar::MainBar(Random &cipherRandom, Random &keyRandom, Messages &messages, FileDialogs &dialogs)
    : m_exit([] { QCoreApplication::exit(0); }), m_keyCommands(m_windows, *this, dialogs, messages),
      m_windows(*this, m_placer, cipherRandom, keyRandom, messages)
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

    // Creating the Key window arms the default-key timer.
    connect(&m_windows, &Windows::keyWindowCreated, this,
            [this] { m_keyCommands.armDefaultKeyTimer(); });

    WindowStyle::followFocus();
    buildMenu();
    connectMenu();
    KeyboardAccess::giveAccessKeys(menuBar());
    // F6 goes round the windows as they stand about the main bar. A tool window takes its turn
    // while it is shown, just after the main bar whose menu opened it.
    KeyboardAccess::installWindowKeys(this, [this] {
        return QList<QWidget *>{&m_windows.key(), &m_windows.input(), &m_windows.output(), this} +
               m_windows.toolWindows();
    });
    setFixedSize(Twips::toPixels(kDesignWidth), Twips::toPixels(kDesignHeight));
    winId(); // as for the other windows: let the window system report the frame early
    startUp();
}

MainBar::~MainBar() = default;

namespace {

// A submenu of the menu bar or of a menu.
template <typename Parent>
QMenu *addMenu(Parent *parent, const QString &name, const QString &caption)
{
    QMenu *menu = parent->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction *addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

QAction *checkable(QAction *item, bool checked)
{
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

} // namespace

const std::array<MainBar::ViewToggle, 4> &MainBar::viewToggles()
{
    static const std::array<ViewToggle, 4> toggles{{
        {&MainBar::m_keyItem, [](Windows &w) -> QWidget & { return w.key(); }, &MainBar::placeKey,
         &Windows::keyWindowClosed, true},
        {&MainBar::m_inputItem, [](Windows &w) -> QWidget & { return w.input(); },
         &MainBar::placeInput, &Windows::inputWindowClosed, true},
        {&MainBar::m_outputItem, [](Windows &w) -> QWidget & { return w.output(); },
         &MainBar::placeOutput, &Windows::outputWindowClosed, true},
        {&MainBar::m_randomFillItem, [](Windows &w) -> QWidget & { return w.randomFill(); },
         &MainBar::placeRandomFill, &Windows::randomFillClosed, false},
    }};
    return toggles;
}

void MainBar::buildMenu()
{
    QMenuBar *bar = menuBar();
    m_fileMenu = addMenu(bar, QStringLiteral("File"), QStringLiteral("File"));
    m_new = addItem(m_fileMenu, QStringLiteral("New"), QStringLiteral("New"));
    m_save = addItem(m_fileMenu, QStringLiteral("Save"), QStringLiteral("Save"));
    m_load = addItem(m_fileMenu, QStringLiteral("Load"), QStringLiteral("Load"));
    m_exitItem = addItem(m_fileMenu, QStringLiteral("Exit"), QStringLiteral("Exit"));

    m_editMenu = addMenu(bar, QStringLiteral("Edit"), QStringLiteral("Edit"));
    m_outputToFile = checkable(
        addItem(m_editMenu, QStringLiteral("outtt"), QStringLiteral("Output To File")), false);
    m_showRandomFill =
        addItem(m_editMenu, QStringLiteral("randomkey"), QStringLiteral("Random Key Fill"));
    m_runDiagnostic =
        addItem(m_editMenu, QStringLiteral("rundiag"), QStringLiteral("Run Diagnostic On Key"));
    m_capitalizationMenu =
        addMenu(m_editMenu, QStringLiteral("capppp"), QStringLiteral("Capitolization"));
    m_upperCase = checkable(
        addItem(m_capitalizationMenu, QStringLiteral("allcap"), QStringLiteral("All Upper Case")),
        false);
    m_lowerCase = checkable(
        addItem(m_capitalizationMenu, QStringLiteral("alllower"), QStringLiteral("All Lower Case")),
        false);

    m_viewMenu = addMenu(bar, QStringLiteral("View"), QStringLiteral("View"));
    m_windowsMenu = addMenu(m_viewMenu, QStringLiteral("Windows"), QStringLiteral("Windows"));
    m_keyItem =
        checkable(addItem(m_windowsMenu, QStringLiteral("Keym"), QStringLiteral("Key")), true);
    m_inputItem =
        checkable(addItem(m_windowsMenu, QStringLiteral("Inputm"), QStringLiteral("Input")), true);
    m_outputItem = checkable(
        addItem(m_windowsMenu, QStringLiteral("Outputm"), QStringLiteral("Output")), true);
    m_randomFillItem = checkable(
        addItem(m_windowsMenu, QStringLiteral("rndkeygen"), QStringLiteral("Random Key Gen")),
        false);
    m_resetItem = addItem(m_viewMenu, QStringLiteral("Reseter"), QStringLiteral("Reset Windows"));
    m_resetItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_resetItem->setShortcutContext(Qt::WindowShortcut);
    // The file commands take the desktop's standard keys, from every window of the program.
    const std::pair<QAction *, QKeySequence::StandardKey> standardKeys[] = {
        {m_new, QKeySequence::New},
        {m_load, QKeySequence::Open},
        {m_save, QKeySequence::Save},
        {m_exitItem, QKeySequence::Quit},
    };
    for (const auto &[item, keys] : standardKeys) {
        item->setShortcuts(keys);
        // Not every platform names a key for Quit.
        if (item->shortcuts().isEmpty() && keys == QKeySequence::Quit) {
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        }
        item->setShortcutContext(Qt::ApplicationShortcut);
    }

    m_aboutMenu = addMenu(bar, QStringLiteral("Aboutblah"), QStringLiteral("About"));
    m_aboutItem = addItem(m_aboutMenu, QStringLiteral("About"), QStringLiteral("About"));
}

void MainBar::connectMenu()
{
    connect(m_new, &QAction::triggered, this, [this] {
        m_keyCommands.newKey();
        resetWindows();
        // A new key is typed next, from its first cell.
        KeyWindow &k = m_windows.key();
        k.activateWindow();
        k.cellBox(0)->setFocus(Qt::OtherFocusReason);
    });
    connect(m_save, &QAction::triggered, this, [this] { m_keyCommands.saveKey(); });
    connect(m_load, &QAction::triggered, this, [this] { m_keyCommands.loadKey(); });
    connect(m_exitItem, &QAction::triggered, this, &MainBar::endProgram);

    connect(m_resetItem, &QAction::triggered, this, &MainBar::resetWindows);
    // The View items follow the windows the user closes.
    for (const ViewToggle &toggle : viewToggles()) {
        QAction *item = this->*toggle.item;
        connect(item, &QAction::triggered, this, [this, &toggle] { toggleWindow(toggle); });
        connect(&m_windows, toggle.closed, item, [item] { item->setChecked(false); });
    }
    connect(m_showRandomFill, &QAction::triggered, this, [this] {
        showRandomFill();
        m_randomFillItem->setChecked(true);
    });
    connect(m_runDiagnostic, &QAction::triggered, this, [this] {
        QWidget *d = &m_windows.diagnostic();
        Windows::present(*d, Windows::Focus::Take);
        m_placer.settle({d}, [this, d] {
            placeDiag();
            m_placer.setHeight(d, m_placer.height(&m_windows.key()));
        });
    });

    // The pane routines hold the marks as values; a failed output file turns its item off.
    connect(m_outputToFile, &QAction::toggled, this,
            [this](bool on) { m_windows.paneRoutines().setOutputToFile(on); });
    connect(&m_windows, &Windows::outputToFileStopped, m_outputToFile,
            [this] { m_outputToFile->setChecked(false); });
    connect(m_upperCase, &QAction::toggled, this,
            [this](bool on) { m_windows.paneRoutines().setUpperCase(on); });
    connect(m_lowerCase, &QAction::toggled, this,
            [this](bool on) { m_windows.paneRoutines().setLowerCase(on); });
    // A checkable item has toggled its own mark by the time it reports the click; the other
    // item is unticked first.
    connect(m_upperCase, &QAction::triggered, this, [this] {
        m_lowerCase->setChecked(false);
        m_windows.paneRoutines().applyCaseForcing();
    });
    connect(m_lowerCase, &QAction::triggered, this, [this] {
        m_upperCase->setChecked(false);
        m_windows.paneRoutines().applyCaseForcing();
    });

    connect(m_aboutItem, &QAction::triggered, this, &MainBar::showAbout);
}

void MainBar::startUp()
{
    arrange();
    show();
    m_windows.output().show();
    m_windows.input().show();
    m_windows.key().show();
    activateWindow();
    raise();
    // On X11 the frames come from the window manager only once the windows are mapped, at its
    // own pace; the arrangement is made again from what it really did until nothing moves.
    m_placer.settle({this, &m_windows.key(), &m_windows.input(), &m_windows.output()},
                    [this] { arrange(); });
}

double MainBar::barHeight() const
{
    // The bar shows its caption and menu and nothing below; where those need more than 600
    // twips, it takes the least height that shows them whole. The 600 twips are a caption and a
    // menu at an unscaled screen: on a scaled one the menu grows with the ratio and the window
    // manager's caption need not, so they count in device pixels, or a black band would open
    // under the menu.
    const double frame = m_placer.frameHeight(this);
    const double designHeight = 600.0 * m_placer.devicePixel(this) / Twips::kPerPixel;
    return qMax(designHeight - frame, Twips::fromPixels(menuBar()->sizeHint().height())) + frame;
}

void MainBar::arrange()
{
    // Every round works from the sizes the windows are created with and the frames as they are now,
    // so that it gives the same result however often it runs. The windows come into being as the
    // steps first read them: Random Key Fill, Key, Key Diagnostic, Input and Output.
    m_placer.setHeight(this, barHeight());
    const double designWidth = kDesignWidth + m_placer.frameWidth(this);
    m_placer.setLeft(this, m_placer.screenWidth() / 2 -
                               (m_placer.width(&m_windows.randomFill()) / 2 + designWidth));
    KeyWindow *k = &m_windows.key();
    // The bar's height as the window manager granted it.
    m_placer.setTop(this,
                    m_placer.screenHeight() / 2 - (m_placer.height(k) + m_placer.height(this) +
                                                   m_placer.height(&m_windows.diagnostic())) /
                                                      2);
    InputWindow *i = &m_windows.input();
    const double inputWidth = InputWindow::kDesignWidth + m_placer.frameWidth(i);
    const double inputHeight = InputWindow::kDesignHeight + m_placer.frameHeight(i);
    m_placer.setWidth(i, inputWidth);
    m_placer.setWidth(this, inputWidth + m_placer.width(k));
    // The Output window takes the size the Input window is created with.
    OutputWindow *o = &m_windows.output();
    m_placer.setWidth(o, inputWidth);
    m_placer.setHeight(o, inputHeight);
    m_placer.setHeight(i, m_placer.height(k) - m_placer.height(o));
    placeKey();
    placeInput();
    placeOutput();
}

void MainBar::placeKey()
{
    KeyWindow *k = &m_windows.key();
    m_placer.setLeft(k, m_placer.left(this));
    m_placer.setTop(k, m_placer.top(this) + m_placer.height(this));
}

void MainBar::placeInput()
{
    InputWindow *i = &m_windows.input();
    m_placer.setLeft(i, m_placer.left(this) + m_placer.width(&m_windows.key()));
    m_placer.setTop(i, m_placer.top(this) + m_placer.height(this));
}

void MainBar::placeOutput()
{
    OutputWindow *o = &m_windows.output();
    QWidget *i = &m_windows.input();
    m_placer.setLeft(o, m_placer.left(this) + m_placer.width(&m_windows.key()));
    const double home = m_placer.top(this) + m_placer.height(this);
    // The same place, told from the Input window's edge while it stands at home: its top may lie
    // a device pixel off the bar's bottom where the ratio is not whole, and Output is to meet it.
    const double inputTop = m_placer.top(i);
    const double from = qAbs(inputTop - home) <= m_placer.devicePixel(i) ? inputTop : home;
    m_placer.setTop(o, from + m_placer.height(i));
}

void MainBar::placeRandomFill()
{
    QWidget *i = &m_windows.input();
    QWidget *r = &m_windows.randomFill();
    m_placer.setLeft(r, m_placer.left(i) + m_placer.width(i));
    m_placer.setTop(r, m_placer.top(i));
    m_placer.setHeight(r, m_placer.height(&m_windows.output()) + m_placer.height(i));
}

void MainBar::placeDiag()
{
    QWidget *k = &m_windows.key();
    QWidget *d = &m_windows.diagnostic();
    m_placer.setTop(d, m_placer.top(k) + m_placer.height(k));
    m_placer.setLeft(d, m_placer.left(k));
}

void MainBar::showRandomFill()
{
    Windows::present(m_windows.randomFill(), Windows::Focus::Take);
    m_placer.settle({&m_windows.randomFill()}, [this] { placeRandomFill(); });
}

void MainBar::toggleWindow(const ViewToggle &toggle)
{
    // The item has toggled its own mark already: it now says whether the window is to be shown.
    QAction *item = this->*toggle.item;
    const bool v = item->isChecked();
    QWidget *window = &toggle.window(m_windows);
    if (v) {
        Windows::present(*window, toggle.home ? Windows::Focus::Keep : Windows::Focus::Take);
    } else {
        window->hide();
    }
    item->setChecked(v);
    if (v || toggle.home) {
        m_placer.settle({window}, [this, place = toggle.place] { (this->*place)(); });
    }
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
    for (QWidget *w :
         {static_cast<QWidget *>(k), static_cast<QWidget *>(i), static_cast<QWidget *>(o)}) {
        Windows::present(*w, Windows::Focus::Keep);
    }
    for (const ViewToggle &toggle : viewToggles()) {
        if (toggle.home) {
            (this->*toggle.item)->setChecked(true);
        }
    }
    placeRandomFill();
    placeDiag();
    activateWindow();
    raise();
    // Windows shown anew are framed a moment later; the hidden two follow the shown ones.
    m_placer.settle({k, i, o}, [this, place] {
        place();
        placeRandomFill();
        placeDiag();
    });
}

void MainBar::showAbout()
{
    AboutWindow *a = &m_windows.about();
    Windows::present(*a, Windows::Focus::Take);
    m_placer.settle({a}, [this, a] {
        m_placer.setLeft(a, m_placer.left(this) + m_placer.width(this) / 2 - m_placer.width(a) / 2);
        m_placer.setTop(a, m_placer.top(this) + 270);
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
