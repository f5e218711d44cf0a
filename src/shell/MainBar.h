#pragma once

#include "shell/Arrangement.h"
#include "shell/KeyCommands.h"
#include "shell/Windows.h"

#include <QMainWindow>

#include <array>
#include <functional>

class FileDialogs;
class QAction;

// The main bar `main`: the menu. It owns the window registry, the arrangement of the windows and
// the key commands; it tells the pane routines when a case item or Output To File changes its
// mark, and asks the arrangement where a window it shows goes.
class MainBar : public QMainWindow
{
    Q_OBJECT
public:
    // The client size the window is created with, in twips.
    static constexpr double kDesignWidth = 4710;
    static constexpr double kDesignHeight = 705;

    // The encoder draws from `cipherRandom`, the key tools from `keyRandom`.
    MainBar(Random &cipherRandom, Random &keyRandom, Messages &messages, FileDialogs &dialogs);
    ~MainBar() override;

    Windows &windows() { return m_windows; }
    KeyCommands &keyCommands() { return m_keyCommands; }
    // Places the program's windows; tests give it a window system of their own.
    Geometry::Placer &placer() { return m_arrangement.placer(); }

    // How the program ends; tests replace it.
    void setExitHandler(std::function<void()> handler) { m_exit = std::move(handler); }

    // View > Reset Windows: the Key, Input and Output windows shown at their home positions,
    // and their items ticked.
    void resetWindows();
    // About > About.
    void showAbout();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A window the View > Windows menu shows and hides: its item, the window and the window
    // the arrangement puts home.
    struct ViewToggle {
        QAction *MainBar::*item;
        QWidget &(*window)(Windows &);
        Arrangement::Window placed;
        // The registry's signal that the user closed the window.
        void (Windows::*closed)();
        // The Key, Input and Output windows make up the home arrangement: Reset Windows shows
        // them and ticks their items, and their item puts them home whether it shows or hides
        // them, leaving the focus where it is. Random Key Fill is not among them: its item
        // gives it the focus when it shows it, leaves it in place when it hides it, and Reset
        // Windows moves it but leaves its item alone.
        bool home;
    };
    static const std::array<ViewToggle, 4> &viewToggles();

    void buildMenu();
    void connectMenu();
    // The windows arranged, then shown there: the main bar, Output, Input and Key.
    void startUp();
    void endProgram();

    // Shows a tool window with the focus and puts it home.
    void showTool(QWidget &window, Arrangement::Window placed);
    void toggleWindow(const ViewToggle &toggle);

    // The menus and their items; the object names are what the tests and the accessibility
    // tree find.
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_capitalizationMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QMenu *m_aboutMenu = nullptr;
    QAction *m_new = nullptr;
    QAction *m_save = nullptr;
    QAction *m_load = nullptr;
    QAction *m_exitItem = nullptr;
    QAction *m_outputToFile = nullptr;
    QAction *m_showRandomFill = nullptr;
    QAction *m_runDiagnostic = nullptr;
    QAction *m_upperCase = nullptr;
    QAction *m_lowerCase = nullptr;
    QAction *m_keyItem = nullptr;
    QAction *m_inputItem = nullptr;
    QAction *m_outputItem = nullptr;
    QAction *m_randomFillItem = nullptr;
    QAction *m_resetItem = nullptr;
    QAction *m_aboutItem = nullptr;
    std::function<void()> m_exit;
    Arrangement m_arrangement;
    KeyCommands m_keyCommands;
    // Last member: its windows go first when the main bar is destroyed.
    Windows m_windows;
};
