#pragma once

#include <QWidget>

class Pane;
class QKeyEvent;

// The Output window `output`: the ciphertext pane, whose every change is announced so the
// decoder can run.
class OutputWindow : public QWidget
{
    Q_OBJECT
public:
    OutputWindow();

    Pane *pane() const { return m_ciphertextPane; }

    // Whether a key pressed in the ciphertext pane changes its text: a character, a deletion,
    // a line break, paste, cut, undo or redo. Moving, selecting and copying only read it.
    static bool isEditKey(const QKeyEvent *event);

signals:
    // A key that edits went down in the ciphertext pane, before the character reaches the
    // text: the ciphertext side is now the active one.
    void keyPressed();
    // The pane's text changed, by the user or the program.
    void ciphertextChanged();
    // The user closed the window; it is only hidden.
    void closedByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Pane *m_ciphertextPane;
};
