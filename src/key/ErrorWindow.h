#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The error window `errorm`: the report of the legend duplicate check. Destroyed when closed.
class ErrorWindow : public QWidget
{
    Q_OBJECT
public:
    ErrorWindow();

    QPlainTextEdit *report() const { return m_text1; }

private:
    QPlainTextEdit *m_text1;
    QPushButton *m_command1;
};
