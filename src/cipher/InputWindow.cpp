/*
 * Turns keystrokes in the plaintext pane into one signal per pause in typing. The event filter
 * stops the timer on each press and starts it again on release, with a delay fitted to the text,
 * so steady typing keeps putting the signal off.
 */
#include "cipher/InputWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/Pane.h"

#include <QCloseEvent>
#include <QKeyEvent>

InputWindow::InputWindow()
    : QWidget(nullptr, WindowStyle::toolWindowFlags()),
      m_plaintextPane(new Pane(this, QColor(0, 192, 192)))
{
    setObjectName(QStringLiteral("go"));
    setWindowTitle(QStringLiteral("Input"));
    setFixedSize(Twips::toPixels(kDesignWidth), Twips::toPixels(kDesignHeight));
    WindowStyle::paintBlack(this);
    m_plaintextPane->setAccessibleName(QStringLiteral("Plaintext"));
    m_plaintextPane->setGeometry(0, 0, Twips::toPixels(5535), Twips::toPixels(1215));
    m_plaintextPane->installEventFilter(this);

    m_typingTimer.setObjectName(QStringLiteral("Timer1"));
    connect(&m_typingTimer, &QTimer::timeout, this, &InputWindow::endTypingPause);
    // One firing follows start-up.
    m_typingTimer.start(100);
}

bool InputWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_plaintextPane) {
        if (event->type() == QEvent::KeyPress) {
            emit keyPressed();
            m_typingTimer.stop();
        } else if (event->type() == QEvent::KeyRelease) {
            const qsizetype length = m_plaintextPane->length();
            if (length > 0) {
                // The delay grows with the text but stays within what the timer takes.
                m_typingDelay = static_cast<int>(qMin<qint64>(5 * (qint64(length) + 1), kMaxDelay));
                m_typingTimer.start(m_typingDelay);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InputWindow::endTypingPause()
{
    emit typingPaused();
    // A QTimer repeats by default, so without this stop the signal would come again after each
    // interval.
    m_typingTimer.stop();
}

void InputWindow::closeEvent(QCloseEvent *event)
{
    emit closedByUser();
    hide();
    event->ignore();
}
