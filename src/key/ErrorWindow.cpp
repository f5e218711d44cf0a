#include "key/ErrorWindow.h"

#include "base/Announcer.h"
#include "base/Twips.h"
#include "base/WindowStyle.h"
#include "key/LegendCheck.h"

#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The window is an alert: it reports a fault in what was typed while the focus stays there.
QAccessibleInterface *errorWindowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ErrorWindow") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::AlertMessage);
    }
    return nullptr;
}

} // namespace

ErrorWindow::ErrorWindow()
    : QWidget(nullptr, WindowStyle::toolWindowFlags()), m_report(new QPlainTextEdit(this)),
      m_closeButton(new QPushButton(QStringLiteral("Close"), this)),
      m_announcer(new Announcer(this))
{
    static const bool installed = [] {
        QAccessible::installFactory(errorWindowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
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
    WindowStyle::showFocusFrame(this);
    // It opens without the focus; Esc or Close gives it back to the legend box, or wherever
    // the user was before coming here.
    WindowStyle::returnFocusToLastWorkPlace(this);
}

void ErrorWindow::showReport(const LegendReport &report)
{
    if (report.found) {
        show();
    }
    m_report->setPlainText(report.text);
    // Said when the window comes up.
    setAccessibleDescription(report.text);
    // The focus stays in the legend box: each check that finds a repetition is spoken, as the
    // window appears or its report changes (only a key that edits a legend runs a check).
    if (report.found) {
        m_announcer->announce(report.text);
    }
}
