#include "cipher/OutputWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/Pane.h"

#include <QCloseEvent>
#include <QEvent>

OutputWindow::OutputWindow()
    : QWidget(nullptr, WindowStyle::toolWindowFlags()),
      m_ciphertextPane(new Pane(this, QColor(192, 0, 192)))
{
    setObjectName(QStringLiteral("output"));
    setWindowTitle(QStringLiteral("Output"));
    setFixedSize(Twips::toPixels(5535), Twips::toPixels(1170));
    WindowStyle::paintBlack(this);
    m_ciphertextPane->setAccessibleName(QStringLiteral("Ciphertext"));
    // The pane is taller than the window; its lowest rows lie outside.
    m_ciphertextPane->setGeometry(0, 0, Twips::toPixels(5535), Twips::toPixels(1215));
    m_ciphertextPane->installEventFilter(this);
    connect(m_ciphertextPane, &Pane::changed, this, &OutputWindow::ciphertextChanged);
}

bool OutputWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The key press arrives before the character changes the text, so the decoder the change
    // runs already sees the ciphertext side active.
    if (watched == m_ciphertextPane && event->type() == QEvent::KeyPress) {
        emit keyPressed();
    }
    return QWidget::eventFilter(watched, event);
}

void OutputWindow::closeEvent(QCloseEvent *event)
{
    emit closedByUser();
    hide();
    event->ignore();
}
