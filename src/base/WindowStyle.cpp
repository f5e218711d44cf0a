#include "base/WindowStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

namespace WindowStyle {

Qt::WindowFlags toolWindowFlags()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void paintBlack(QWidget *window)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Qt::black);
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void closeOnEscape(QWidget *window)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

void pressOnEnter(QAbstractButton *button)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), button->window());
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
}

double designPointSize(double points)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? points * 96.0 / dpi : points;
}

void useDesignFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(designPointSize(8));
    QApplication::setFont(font);
}

void fitText(QWidget *control)
{
    control->ensurePolished();
    const QRect place = control->geometry();
    int room = place.width();
    if (const QWidget *parent = control->parentWidget()) {
        room = parent->width() - place.x();
        for (const QObject *child : parent->children()) {
            const auto *other = qobject_cast<const QWidget *>(child);
            if (other && other != control && !other->isWindow() && other->x() > place.x() &&
                other->y() < place.bottom() && other->geometry().bottom() > place.y()) {
                room = qMin(room, other->x() - place.x());
            }
        }
    }
    room = qMax(room, place.width());
    if (control->sizeHint().width() <= place.width()) {
        return;
    }
    control->resize(qMin(control->sizeHint().width(), room), place.height());
    QFont f = control->font();
    // Down to half the size, which still reads; below that a cut word is the lesser harm.
    const double smallest = f.pointSizeF() / 2;
    while (control->sizeHint().width() > control->width() && f.pointSizeF() > smallest) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
        control->setFont(f);
    }
}

} // namespace WindowStyle
