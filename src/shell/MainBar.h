#pragma once

#include "shell/Windows.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <functional>

class QAction;
class QRadioButton;

// The main bar `main`: the menu, the two hidden option buttons that say which pane is active,
// and the default-key timer. It owns the window registry.
class MainBar : public QMainWindow
{
    Q_OBJECT
public:
    MainBar(Random &random, Messages &messages, FileDialogs &dialogs);
    ~MainBar() override;

    Windows &windows() { return m_windows; }

    // The menu item or submenu action with this object name.
    QAction *action(const QString &name) const;
    QRadioButton *inputOption() const { return m_input; }
    QRadioButton *outputOption() const { return m_outputj; }
    QTimer *defaultKeyTimer() { return &m_timer1; }

    // Enables Timer1; the Key window's load routine calls it.
    void armDefaultKeyTimer();

    // How the program ends; tests replace it.
    void setExitHandler(std::function<void()> handler) { m_exit = std::move(handler); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    void startUp();
    void endProgram();

    QHash<QString, QAction *> m_actions;
    QRadioButton *m_input = nullptr;
    QRadioButton *m_outputj = nullptr;
    QTimer m_timer1;
    std::function<void()> m_exit;
    // Last member: its windows go first when the main bar is destroyed.
    Windows m_windows;
};
