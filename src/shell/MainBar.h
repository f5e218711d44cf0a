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
    // The client size at design, in twips.
    static constexpr double kDesignWidth = 4710;
    static constexpr double kDesignHeight = 705;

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

    // The file dialog's state, kept between uses: its initial folder and the name chosen last.
    QString dialogFolder() const { return m_dialogFolder; }
    QString dialogFileName() const { return m_dialogFileName; }
    void setDialogFileName(const QString &name) { m_dialogFileName = name; }
    // The pending key file path that hands the default key file to Load.
    QString s() const { return m_s; }
    void setS(const QString &path) { m_s = path; }

    // The View and Edit window commands.
    void Reseter_Click();
    void About_Click();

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
    QRadioButton *m_input = nullptr;
    QRadioButton *m_outputj = nullptr;
    QTimer m_timer1;
    std::function<void()> m_exit;
    QString m_dialogFolder;
    QString m_dialogFileName;
    QString m_s;
    // Last member: its windows go first when the main bar is destroyed.
    Windows m_windows;
};
