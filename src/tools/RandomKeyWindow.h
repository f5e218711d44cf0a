#pragma once

#include "tools/RandomFill.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QPushButton;
class Windows;

// The Random Key Fill window `randomkeywin`. Its check boxes are read whenever a routine needs
// them. Destroyed when closed; hiding keeps its state and a running fill.
class RandomKeyWindow : public QWidget, public FillSettings
{
    Q_OBJECT
public:
    explicit RandomKeyWindow(Windows &windows);

    bool lowerc() const override;
    bool upperc() const override;
    bool numbers() const override;
    bool space() const override;
    bool punct() const override;
    bool spec() const override;
    bool legend() const override;

    // The next cell the show-process fill draws.
    int qr() const { return m_qr; }
    QTimer *fillTimer() { return &m_timer1; }

    void Command1_Click();
    void Command2_Click();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCheckBox *addBox(const char *name, const QString &caption, double top, double width,
                      bool ticked, const QString &tooltip);
    void fillCell(int cell);
    void verifyDoubles();

    Windows &m_windows;
    QCheckBox *m_lowerc;
    QCheckBox *m_upperc;
    QCheckBox *m_numbers;
    QCheckBox *m_space;
    QCheckBox *m_punct;
    QCheckBox *m_spec;
    QCheckBox *m_proc;
    QCheckBox *m_verify;
    QCheckBox *m_legend;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QTimer m_timer1;
    int m_qr = 0;
    // A warning box runs an event loop of its own, in which the timer can tick again; such a
    // tick is skipped, so each cell is drawn once and in order.
    bool m_inTick = false;
};
