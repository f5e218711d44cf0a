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
    m_closeButton->setObjectName(QStringLiteral("Command1"));
    m_closeButton->setGeometry(Twips::toPixels(2040), Twips::toPixels(2880), Twips::toPixels(855),
                               Twips::toPixels(255));
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

void ErrorWindow::showReport(const LegendReport &report)
{
    if (report.found) {
        show();
    }
    m_report->setPlainText(report.text);
}
