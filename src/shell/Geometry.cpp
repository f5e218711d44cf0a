#include "shell/Geometry.h"

#include "base/Twips.h"
#include "shell/WindowSystem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

QMargins g_learned[2]; // [0] ordinary windows, [1] tool windows

// How long to wait for frames a window manager may never tell, and for the whole settling.
constexpr int kFrameWaitMs = 2000;
constexpr int kSettleLimitMs = 5000;
constexpr int kPollMs = 10;
constexpr int kRoundMs = 60;

// How long a window manager may take to answer a move or resize before its silence counts
// as a refusal.
constexpr qint64 kAnswerMs = 200;

const char *const kRequestedWidth = "quillmoorRequestedWidth";
const char *const kRequestedHeight = "quillmoorRequestedHeight";
const char *const kRequestedAt = "quillmoorRequestedAt";

qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

void noteRequest(QWidget *window)
{
    window->setProperty(kRequestedAt, now());
}

bool answerPending(const QWidget *window)
{
    const QVariant at = window->property(kRequestedAt);
    return at.isValid() && now() - at.toLongLong() < kAnswerMs;
}

// Whether Qt's record of the window agrees with the window system's.
bool agrees(const QWidget *window)
{
    const std::optional<QRect> real = WindowSystem::clientRect(window);
    return !window->isVisible() || !real || *real == window->geometry();
}

// Takes over what the window manager did without telling Qt: a size it granted instead of the
// one asked for (some turn a request down silently), or a place it chose. Qt's record then
// matches the screen again, so the next round works from the truth and its moves are sent.
void syncWithWindowSystem(QWidget *window)
{
    if (!window->isVisible() || answerPending(window)) {
        return;
    }
    const std::optional<QRect> real = WindowSystem::clientRect(window);
    if (!real || *real == window->geometry()) {
        return;
    }
    if (real->size() != window->size()) {
        window->setFixedSize(real->size());
    }
    window->setGeometry(*real);
}

int kindOf(const QWidget *window)
{
    return window->windowType() == Qt::Tool ? 1 : 0;
}

// Asked of the window system at most once a second: it costs a round trip.
bool framesAreTold()
{
    static QElapsedTimer asked;
    static bool told = true;
    if (!asked.isValid() || asked.elapsed() > 1000) {
        told = WindowSystem::tellsFrames();
        asked.start();
    }
    return told;
}

// The frame as the window system tells it; none where it tells no frames, so that the windows
// keep their design client sizes there.
QMargins liveMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && framesAreTold() ? handle->frameMargins() : QMargins();
}

// Asks for a client extent unless the window manager already answered this very request with
// another one; then its answer stands, and becomes the fixed extent, or the next change of the
// other extent would squeeze the window back to what was asked.
void requestExtent(QWidget *window, const char *property, int wanted, int current,
                   void (QWidget::*apply)(int))
{
    const QVariant asked = window->property(property);
    if (asked.isValid() && asked.toInt() == wanted) {
        if (current != wanted && window->isVisible()) {
            (window->*apply)(current);
        }
        return;
    }
    window->setProperty(property, wanted);
    noteRequest(window);
    (window->*apply)(wanted);
}

// Whether the window is shown and the window system has told its frame.
bool isFramed(const QWidget *window)
{
    return window->isVisible() && (!liveMargins(window).isNull() || !framesAreTold());
}

// Records the margins of a framed window for its kind.
void learnFrameMargins(const QWidget *window)
{
    const QMargins live = liveMargins(window);
    QMargins &slot = g_learned[kindOf(window)];
    if (window->isVisible() && !live.isNull()) {
        slot = live;
    }
}

// What the window system shows of a group of windows: enough to tell whether a round of
// placing changed anything, or the window manager did since.
struct Picture {
    QList<QRect> clients;
    QList<QMargins> margins;
    bool operator==(const Picture &o) const { return clients == o.clients && margins == o.margins; }
};

Picture pictureOf(const QList<QPointer<QWidget>> &windows)
{
    Picture p;
    for (const QPointer<QWidget> &w : windows) {
        p.clients << (w ? w->geometry() : QRect());
        p.margins << (w ? liveMargins(w) : QMargins());
    }
    return p;
}

} // namespace

namespace Geometry {

QMargins frameMargins(const QWidget *window)
{
    if (!framesAreTold()) {
        return QMargins();
    }
    const QMargins live = liveMargins(window);
    return live.isNull() ? g_learned[kindOf(window)] : live;
}

double left(const QWidget *window)
{
    return Twips::fromPixels(window->geometry().x() - frameMargins(window).left());
}

double top(const QWidget *window)
{
    return Twips::fromPixels(window->geometry().y() - frameMargins(window).top());
}

double frameWidth(const QWidget *window)
{
    const QMargins m = frameMargins(window);
    return Twips::fromPixels(m.left() + m.right());
}

double frameHeight(const QWidget *window)
{
    const QMargins m = frameMargins(window);
    return Twips::fromPixels(m.top() + m.bottom());
}

double width(const QWidget *window)
{
    return Twips::fromPixels(window->width()) + frameWidth(window);
}

double height(const QWidget *window)
{
    return Twips::fromPixels(window->height()) + frameHeight(window);
}

void setLeft(QWidget *window, double twips)
{
    const int x = Twips::toPixels(twips) + frameMargins(window).left();
    if (x != window->geometry().x()) {
        noteRequest(window);
        window->setGeometry(QRect(QPoint(x, window->geometry().y()), window->size()));
    }
}

void setTop(QWidget *window, double twips)
{
    const int y = Twips::toPixels(twips) + frameMargins(window).top();
    if (y != window->geometry().y()) {
        noteRequest(window);
        window->setGeometry(QRect(QPoint(window->geometry().x(), y), window->size()));
    }
}

void setWidth(QWidget *window, double twips)
{
    const QMargins m = frameMargins(window);
    requestExtent(window, kRequestedWidth, qMax(1, Twips::toPixels(twips) - m.left() - m.right()),
                  window->width(), &QWidget::setFixedWidth);
}

void setHeight(QWidget *window, double twips)
{
    const QMargins m = frameMargins(window);
    requestExtent(window, kRequestedHeight, qMax(1, Twips::toPixels(twips) - m.top() - m.bottom()),
                  window->height(), &QWidget::setFixedHeight);
}

void settle(const QList<QWidget *> &windows, const std::function<void()> &place)
{
    place();
    if (windows.isEmpty()) {
        return;
    }
    QList<QPointer<QWidget>> group;
    for (QWidget *w : windows) {
        group << QPointer<QWidget>(w);
    }
    const auto allFramed = [group] {
        return std::all_of(group.begin(), group.end(), [](const QPointer<QWidget> &w) {
            return !w || !w->isVisible() || isFramed(w);
        });
    };
    const auto learn = [group] {
        for (const QPointer<QWidget> &w : group) {
            if (w) {
                learnFrameMargins(w);
            }
        }
    };
    learn();

    struct State {
        QElapsedTimer clock;
        bool framed = false;
        int quietRounds = 0;
        Picture last;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    state->framed = allFramed();
    state->last = pictureOf(group);

    auto *timer = new QTimer(windows.first());
    timer->setInterval(state->framed ? kRoundMs : kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const auto finish = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        if (state->clock.elapsed() > kSettleLimitMs) {
            finish();
            return;
        }
        if (!state->framed) {
            // Until every window is framed, its outer size is only a guess.
            if (!allFramed() && state->clock.elapsed() < kFrameWaitMs) {
                return;
            }
            state->framed = true;
            timer->setInterval(kRoundMs);
        }
        for (const QPointer<QWidget> &w : group) {
            if (w) {
                syncWithWindowSystem(w);
            }
        }
        learn();
        const Picture before = pictureOf(group);
        place();
        const Picture after = pictureOf(group);
        const bool truthKnown = std::all_of(
            group.begin(), group.end(), [](const QPointer<QWidget> &w) { return !w || agrees(w); });
        state->quietRounds =
            (before == after && before == state->last && truthKnown) ? state->quietRounds + 1 : 0;
        state->last = after;
        // Two rounds in a row with nothing to change, by us or by the window manager, and Qt's
        // record of every window the same as the screen's.
        if (state->quietRounds >= 2) {
            finish();
        }
    });
    timer->start();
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
