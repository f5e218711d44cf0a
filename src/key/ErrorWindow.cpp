#include "key/ErrorWindow.h"

#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "shell/Windows.h"

#include <QPlainTextEdit>
#include <QPushButton>

ErrorWindow::ErrorWindow()
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_text1(new QPlainTextEdit(this)),
      m_command1(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("errorm"));
    setWindowTitle(QStringLiteral("Error!!!!  You did it too!"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(5085), Twips::toPixels(3240));
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(Twips::toPixels(120), Twips::toPixels(120), Twips::toPixels(4815),
                         Twips::toPixels(2655));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setWordWrapMode(QTextOption::WordWrap);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(Twips::toPixels(2040), Twips::toPixels(2880), Twips::toPixels(855),
                            Twips::toPixels(255));
    connect(m_command1, &QPushButton::clicked, this, &QWidget::hide);
}
