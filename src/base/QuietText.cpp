#include "base/QuietText.h"

#include <QAccessible>
#include <QWidget>

namespace QuietText {

namespace {

constexpr const char *kQuiet = "quietTextWhileUnfocused";

// What was in place before the filter; none means the platform's own bridge.
QAccessible::UpdateHandler g_next = nullptr;

bool isTextEvent(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextAttributeChanged:
    case QAccessible::TextColumnChanged:
        return true;
    default:
        return false;
    }
}

void filter(QAccessibleEvent *event)
{
    QObject *object = event->object();
    if (object && object->isWidgetType() && isTextEvent(event->type()) &&
        object->property(kQuiet).toBool() && !static_cast<QWidget *>(object)->hasFocus()) {
        return;
    }
    if (g_next) {
        g_next(event);
        return;
    }
    // Qt hands an event to the platform's bridge only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filter);
}

} // namespace

void whileUnfocused(QWidget *box)
{
    box->setProperty(kQuiet, true);
    // Installed over whatever handler is in place by now (one that counts the events, say),
    // which then receives what passes.
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(filter);
    if (before != filter) {
        g_next = before;
    }
}

} // namespace QuietText
