#pragma once

#include <QWidget>

class Announcer;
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
    // What a screen reader is told as a report appears.
    Announcer *announcer() const { return m_announcer; }

    // Every check replaces the report; a repetition also shows the window.
    void showReport(const LegendReport &report);

private:
    QPlainTextEdit *m_report;
    QPushButton *m_closeButton;
    Announcer *m_announcer;
};
