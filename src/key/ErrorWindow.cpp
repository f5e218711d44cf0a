#include "key/ErrorWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "key/LegendCheck.h"

#include <QPlainTextEdit>
#include <QPushButton>

ErrorWindow::ErrorWindow()
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_report(new QPlainTextEdit(this)),
      m_closeButton(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("errorm"));
    setWindowTitle(QStringLiteral("Error!!!!  You did it too!"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(5085), Twips::toPixels(3240));
    m_report->setObjectName(QStringLiteral("Text1"));
    m_report->setGeometry(Twips::toPixels(120), Twips::toPixels(120), Twips::toPixels(4815),
                          Twips::toPixels(2655));
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_report->setWordWrapMode(QTextOption::WordWrap);
    // The report is read, not typed into: Tab goes on to Close, and the caret still walks the
    // text for a screen reader.
    m_report->setReadOnly(true);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_report->setTabChangesFocus(true);
    m_report->setAccessibleName(QStringLiteral("Report"));
    m_closeButton->setObjectName(QStringLiteral("Command1"));
    m_closeButton->setGeometry(Twips::toPixels(2040), Twips::toPixels(2880), Twips::toPixels(855),
                               Twips::toPixels(255));
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
    WindowStyle::closeOnEscape(this);
}

void ErrorWindow::showReport(const LegendReport &report)
{
    if (report.found) {
        show();
    }
    m_report->setPlainText(report.text);
    // Said when the window comes up.
    setAccessibleDescription(report.text);
}
