#include "cipher/OutputWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/Cipher.h"
#include "cipher/InputWindow.h"
#include "cipher/Pane.h"
#include "cipher/Panes.h"
#include "key/KeyWindow.h"
#include "shell/MainBar.h"
#include "shell/Windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QRadioButton>

OutputWindow::OutputWindow(Windows &windows)
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_windows(windows),
      m_text1(new Pane(this, QColor(192, 0, 192)))
{
    setObjectName(QStringLiteral("output"));
    setWindowTitle(QStringLiteral("Output"));
    setFixedSize(Twips::toPixels(5535), Twips::toPixels(1170));
    WindowStyle::paintBlack(this);
    // The pane is taller than the window; its lowest rows lie outside.
    m_text1->setGeometry(0, 0, Twips::toPixels(5535), Twips::toPixels(1215));
    m_text1->installEventFilter(this);
    connect(m_text1, &Pane::changed, this, &OutputWindow::Text1_Change);
}

bool OutputWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The key press arrives before the character changes the text, so the decoder the change
    // raises already sees the ciphertext side active.
    if (watched == m_text1 && event->type() == QEvent::KeyPress) {
        m_windows.main().outputOption()->setChecked(true);
    }
    return QWidget::eventFilter(watched, event);
}

void OutputWindow::Text1_Change()
{
    MainBar &main = m_windows.main();
    if (!main.outputOption()->isChecked()) {
        return;
    }
    const QString result = forceCase(decipher(m_text1->text(), m_windows.key()),
                                     main.action(QStringLiteral("allcap"))->isChecked(),
                                     main.action(QStringLiteral("alllower"))->isChecked());
    m_windows.go().pane()->setText(result);
    if (main.action(QStringLiteral("outtt"))->isChecked()) {
        writeOutputFile(m_windows, QStringLiteral("decode.txt"), result);
    }
}

void OutputWindow::closeEvent(QCloseEvent *event)
{
    m_windows.main().action(QStringLiteral("Outputm"))->setChecked(false);
    hide();
    event->ignore();
}
