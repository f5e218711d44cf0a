#pragma once

#include <QWidget>

class Pane;

// The Output window `output`: the ciphertext pane, whose every change is announced so the
// decoder can run.
class OutputWindow : public QWidget
{
    Q_OBJECT
public:
    OutputWindow();

    Pane *pane() const { return m_ciphertextPane; }

signals:
    // A key went down in the ciphertext pane, before the character reaches the text: the
    // ciphertext side is now the active one.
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
