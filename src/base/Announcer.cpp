/*
 * Exposes a one-pixel widget to the accessibility layer as a notification whose name is the latest
 * text. The factory supplies the interface, which reads the text back from the widget, so
 * announce() stores a text before it hides and shows the widget.
 */
#include "base/Announcer.h"

#include <QAccessibleWidget>

namespace {

class AnnouncerAccessible : public QAccessibleWidget
{
public:
    explicit AnnouncerAccessible(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<const Announcer *>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *announcerAccessible(const QString &className, QObject *object)
{
    // Any other class gets null, which leaves it to Qt's other factories.
    if (className == QLatin1String("Announcer") && object && object->isWidgetType()) {
        return new AnnouncerAccessible(static_cast<Announcer *>(object));
    }
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    // The static initialiser runs once, so further announcers do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(announcerAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("announcer"));
    // Nothing to see or click: it only speaks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty()) {
        return;
    }
    m_text = text;
    // A notification is spoken as it comes to show; each text shows it anew.
    hide();
    show();
}
