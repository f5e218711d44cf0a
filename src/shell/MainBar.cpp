#include "shell/MainBar.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/InputWindow.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/PaneRoutines.h"
#include "key/KeyWindow.h"
#include "shell/AboutWindow.h"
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
    : m_exit([] { QCoreApplication::exit(0); }), m_arrangement(*this, kDesignWidth, m_windows),
      m_keyCommands(m_windows, *this, dialogs, messages),
      m_windows(*this, cipherRandom, keyRandom, messages)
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
    // The Output window is created under the Input window.
    connect(&m_windows, &Windows::outputWindowCreated, this,
            [this] { m_arrangement.placeOutputUnderInput(); });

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
        {&MainBar::m_keyItem, [](Windows &w) -> QWidget & { return w.key(); },
         Arrangement::Window::Key, &Windows::keyWindowClosed, true},
        {&MainBar::m_inputItem, [](Windows &w) -> QWidget & { return w.input(); },
         Arrangement::Window::Input, &Windows::inputWindowClosed, true},
        {&MainBar::m_outputItem, [](Windows &w) -> QWidget & { return w.output(); },
         Arrangement::Window::Output, &Windows::outputWindowClosed, true},
        {&MainBar::m_randomFillItem, [](Windows &w) -> QWidget & { return w.randomFill(); },
         Arrangement::Window::RandomFill, &Windows::randomFillClosed, false},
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
        showTool(m_windows.randomFill(), Arrangement::Window::RandomFill);
        m_randomFillItem->setChecked(true);
    });
    connect(m_runDiagnostic, &QAction::triggered, this,
            [this] { showTool(m_windows.diagnostic(), Arrangement::Window::Diagnostic); });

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
    m_arrangement.arrange();
    show();
    m_windows.output().show();
    m_windows.input().show();
    m_windows.key().show();
    activateWindow();
    raise();
    m_arrangement.keepArranged();
}

void MainBar::showTool(QWidget &window, Arrangement::Window placed)
{
    Windows::present(window, Windows::Focus::Take);
    m_arrangement.putHome(placed);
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
        m_arrangement.putHome(toggle.placed);
    }
}

void MainBar::resetWindows()
{
    m_arrangement.resetWindows();
    for (const ViewToggle &toggle : viewToggles()) {
        if (toggle.home) {
            (this->*toggle.item)->setChecked(true);
        }
    }
}

void MainBar::showAbout()
{
    showTool(m_windows.about(), Arrangement::Window::About);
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
