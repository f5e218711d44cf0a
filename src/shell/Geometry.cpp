#include "shell/Geometry.h"

#include "base/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

QMargins g_learned[2]; // [0] ordinary windows, [1] tool windows

int kindOf(const QWidget *window)
{
    return window->windowType() == Qt::Tool ? 1 : 0;
}

QMargins liveMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

namespace Geometry {

QMargins frameMargins(const QWidget *window)
{
    const QMargins live = liveMargins(window);
    return live.isNull() ? g_learned[kindOf(window)] : live;
}

bool learnFrameMargins(const QWidget *window)
{
    const QMargins live = liveMargins(window);
    QMargins &slot = g_learned[kindOf(window)];
    if (!window->isVisible() || live.isNull() || live == slot) {
        return false;
    }
    slot = live;
    return true;
}

double left(const QWidget *window)
{
    return Twips::fromPixels(window->x());
}

double top(const QWidget *window)
{
    return Twips::fromPixels(window->y());
}

double width(const QWidget *window)
{
    const QMargins m = frameMargins(window);
    return Twips::fromPixels(window->width() + m.left() + m.right());
}

double height(const QWidget *window)
{
    const QMargins m = frameMargins(window);
    return Twips::fromPixels(window->height() + m.top() + m.bottom());
}

void setLeft(QWidget *window, double twips)
{
    window->move(Twips::toPixels(twips), window->y());
}

void setTop(QWidget *window, double twips)
{
    window->move(window->x(), Twips::toPixels(twips));
}

void setWidth(QWidget *window, double twips)
{
    const QMargins m = frameMargins(window);
    window->setFixedWidth(qMax(0, Twips::toPixels(twips) - m.left() - m.right()));
}

void setHeight(QWidget *window, double twips)
{
    const QMargins m = frameMargins(window);
    window->setFixedHeight(qMax(0, Twips::toPixels(twips) - m.top() - m.bottom()));
}

void settleWhenFramed(const QList<QWidget *> &windows, const std::function<void()> &place)
{
    const auto unframed = [windows] {
        return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
            return w->isVisible() && liveMargins(w).isNull();
        });
    };
    if (windows.isEmpty() || !unframed()) {
        return;
    }
    auto *watch = new QTimer(windows.first());
    watch->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, watch, [windows, watch, tries, place, unframed] {
        const bool framed = !unframed();
        if (framed || ++*tries > 200) {
            watch->stop();
            watch->deleteLater();
            if (framed) {
                for (const QWidget *w : windows) {
                    learnFrameMargins(w);
                }
                place();
            }
        }
    });
    watch->start();
}

void placeAndSettle(QWidget *window, const std::function<void()> &place)
{
    place();
    settleWhenFramed({window}, place);
}

double screenWidth()
{
    return Twips::fromPixels(QGuiApplication::primaryScreen()->geometry().width());
}

double screenHeight()
{
    return Twips::fromPixels(QGuiApplication::primaryScreen()->geometry().height());
}

} // namespace Geometry
