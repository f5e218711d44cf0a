#pragma once

#include <QWidget>

class Pane;
class Windows;

// The Output window `output`: the ciphertext pane, whose every change runs the decoder.
class OutputWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OutputWindow(Windows &windows);

    Pane *pane() const { return m_text1; }

    // The decoder: the pane's change event.
    void Text1_Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Windows &m_windows;
    Pane *m_text1;
};
