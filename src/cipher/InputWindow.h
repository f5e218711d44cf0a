#pragma once

#include <QTimer>
#include <QWidget>

class Pane;

// The Input window `go`: the plaintext pane and the typing timer. A key press in the pane
// cancels a pending run; a key release in a non-empty pane starts the timer, whose firing says
// the typing has paused.
class InputWindow : public QWidget
{
    Q_OBJECT
public:
    // The longest typing delay the timer takes, in milliseconds.
    static constexpr int kMaxDelay = 65535;
    // The client size the window is created with, in twips.
    static constexpr double kDesignWidth = 5580;
    static constexpr double kDesignHeight = 1305;

    InputWindow();

    Pane *pane() const { return m_plaintextPane; }
    QTimer *typingTimer() { return &m_typingTimer; }
    // The latest typing delay.
    int typingDelay() const { return m_typingDelay; }

signals:
    // A key went down in the plaintext pane: the plaintext side is now the active one.
    void keyPressed();
    // The typing timer fired: time to encipher. The timer stops once this has been handled.
    void typingPaused();
    // The user closed the window; it is only hidden.
    void closedByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void endTypingPause();

    Pane *m_plaintextPane;
    QTimer m_typingTimer;
    int m_typingDelay = 0;
};
