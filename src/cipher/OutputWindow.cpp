#include "cipher/OutputWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "cipher/Pane.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>

OutputWindow::OutputWindow()
    : QWidget(nullptr, WindowStyle::toolWindowFlags()),
      // Magenta bright enough to read at 5.2 : 1 on the black pane, as the grid's red does.
      m_ciphertextPane(new Pane(this, QColor(224, 0, 224)))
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

bool OutputWindow::isEditKey(const QKeyEvent *event)
{
    static const QKeySequence::StandardKey edits[] = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::InsertParagraphSeparator,
        QKeySequence::InsertLineSeparator,
    };
    for (const QKeySequence::StandardKey edit : edits) {
        if (event->matches(edit)) {
            return true;
        }
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    // A character typed; with Ctrl, Alt or Meta held a key is a command, not a character.
    const QString text = event->text();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return !command && !text.isEmpty() && text.at(0).isPrint();
}

bool OutputWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The key press arrives before the character changes the text, so the decoder the change
    // runs already sees the ciphertext side active. Only a key that edits the ciphertext makes
    // it the source: reading it (moving, selecting, copying) must not have the next key change
    // re-decipher over the plaintext.
    if (watched == m_ciphertextPane && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab is a key a reader uses to get on, not a character of a ciphertext; the pane is
        // the window's only control, and F6 goes on to the next window.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            return true;
        }
        if (isEditKey(key)) {
            emit keyPressed();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OutputWindow::closeEvent(QCloseEvent *event)
{
    emit closedByUser();
    hide();
    event->ignore();
}
