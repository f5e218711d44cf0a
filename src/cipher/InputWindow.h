#pragma once

#include <QTimer>
#include <QWidget>

class Pane;
class Windows;

// The Input window `go`: the plaintext pane and the typing timer whose firing enciphers it.
class InputWindow : public QWidget
{
    Q_OBJECT
public:
    // The longest typing delay the timer takes, in milliseconds.
    static constexpr int kMaxDelay = 65535;
    // The client size at design, in twips.
    static constexpr double kDesignWidth = 5580;
    static constexpr double kDesignHeight = 1305;

    explicit InputWindow(Windows &windows);

    Pane *pane() const { return m_text1; }
    QTimer *typingTimer() { return &m_timer1; }
    // The latest typing delay.
    int tim() const { return m_tim; }

    // The encoder: the typing timer's firing.
    void Timer1_Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Windows &m_windows;
    Pane *m_text1;
    QTimer m_timer1;
    int m_tim = 0;
    // Transmute's results for the last cell the encoder visited.
    int m_x = 0;
    int m_y = 0;
};
