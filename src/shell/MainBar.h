#pragma once

#include "cipher/PaneState.h"
#include "shell/KeyCommands.h"
#include "shell/Windows.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class FileDialogs;
class QAction;
class QRadioButton;

// The main bar `main`: the menu, and the two hidden option buttons that say which pane is
// active. It owns the window registry and the key commands, and it is the pane routines' state:
// the check marks and the options, read at the moment of use.
class MainBar : public QMainWindow, public PaneState
{
    Q_OBJECT
public:
    // The client size at design, in twips.
    static constexpr double kDesignWidth = 4710;
    static constexpr double kDesignHeight = 705;

    // The encoder draws from `cipherRandom`, the key tools from `keyRandom`.
    MainBar(Random &cipherRandom, Random &keyRandom, Messages &messages, FileDialogs &dialogs);
    ~MainBar() override;

    Windows &windows() { return m_windows; }
    KeyCommands &keyCommands() { return m_keyCommands; }

    // The menu item or submenu action with this object name.
    QAction *action(const QString &name) const;
    QRadioButton *inputOption() const { return m_inputOption; }
    QRadioButton *outputOption() const { return m_outputOption; }

    // How the program ends; tests replace it.
    void setExitHandler(std::function<void()> handler) { m_exit = std::move(handler); }

    // View > Reset Windows: the Key, Input and Output windows shown at their home positions.
    void resetWindows();
    // About > About.
    void showAbout();

    bool upperCase() const override;
    bool lowerCase() const override;
    bool outputToFile() const override;
    void stopOutputToFile() override;
    bool plaintextSideActive() const override;
    bool ciphertextSideActive() const override;
    void activatePlaintextSide() override;
    void activateCiphertextSide() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    void startUp();
    // The placing and sizing steps of start-up, from the design sizes and the frames as they
    // are now.
    void arrange();
    double barHeight() const;
    void endProgram();

    // Home positions.
    void placeKey();
    void placeInput();
    void placeOutput();
    void placeRandomFill();
    void placeDiag();
    void toggleWindow(QAction *item, QWidget *window, void (MainBar::*place)());

    QHash<QString, QAction *> m_actions;
    QAction *m_outputToFile = nullptr;
    QAction *m_upperCase = nullptr;
    QAction *m_lowerCase = nullptr;
    QRadioButton *m_inputOption = nullptr;
    QRadioButton *m_outputOption = nullptr;
    std::function<void()> m_exit;
    KeyCommands m_keyCommands;
    // Last member: its windows go first when the main bar is destroyed.
    Windows m_windows;
};
