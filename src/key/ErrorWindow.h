#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
struct LegendReport;

// The error window `errorm`: the report of the legend duplicate check. Destroyed when closed.
class ErrorWindow : public QWidget
{
    Q_OBJECT
public:
    ErrorWindow();

    QPlainTextEdit *report() const { return m_report; }

    // Every check replaces the report; a repetition also shows the window.
    void showReport(const LegendReport &report);

private:
    QPlainTextEdit *m_report;
    QPushButton *m_closeButton;
};
