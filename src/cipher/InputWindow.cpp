#include "cipher/InputWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/Cipher.h"
#include "cipher/OutputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"
#include "shell/Windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QRadioButton>

InputWindow::InputWindow(Windows &windows)
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_windows(windows),
      m_text1(new Pane(this, QColor(0, 192, 192)))
{
    setObjectName(QStringLiteral("go"));
    setWindowTitle(QStringLiteral("Input"));
    setFixedSize(Twips::toPixels(kDesignWidth), Twips::toPixels(kDesignHeight));
    WindowStyle::paintBlack(this);
    m_text1->setGeometry(0, 0, Twips::toPixels(5535), Twips::toPixels(1215));
    m_text1->installEventFilter(this);

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&m_timer1, &QTimer::timeout, this, &InputWindow::Timer1_Timer);
    // One firing follows start-up.
    m_timer1.start(100);
}

bool InputWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text1) {
        if (event->type() == QEvent::KeyPress) {
            m_windows.main().inputOption()->setChecked(true);
            m_timer1.stop();
        } else if (event->type() == QEvent::KeyRelease) {
            const qsizetype length = m_text1->length();
            if (length > 0) {
                // The delay grows with the text but stays within what the timer takes.
                m_tim = static_cast<int>(qMin<qint64>(5 * (qint64(length) + 1), kMaxDelay));
                m_timer1.start(m_tim);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InputWindow::Timer1_Timer()
{
    MainBar &main = m_windows.main();
    if (main.inputOption()->isChecked()) {
        const int caret = m_text1->caret();
        const QString plain = m_text1->text();
        const QString forced = forceCase(plain, main.action(QStringLiteral("allcap"))->isChecked(),
                                         main.action(QStringLiteral("alllower"))->isChecked());
        if (forced != plain) {
            m_text1->setText(forced);
        }
        m_text1->setCaret(caret);

        const EncipherResult result = encipher(forced, m_windows.key(), m_windows.random());
        if (result.lastVisitedCell >= 0) {
            Transmute(result.lastVisitedCell, m_x, m_y);
        }
        m_windows.output().pane()->setText(result.ciphertext);
        if (main.action(QStringLiteral("outtt"))->isChecked()) {
            writeOutputFile(m_windows, QStringLiteral("encode.txt"), result.ciphertext);
        }
    }
    m_timer1.stop();
}

void InputWindow::closeEvent(QCloseEvent *event)
{
    m_windows.main().action(QStringLiteral("Inputm"))->setChecked(false);
    hide();
    event->ignore();
}
