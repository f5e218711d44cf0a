#include "shell/Geometry.h"

#include "base/Twips.h"
#include "shell/WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// How long to wait for frames a window manager may never tell, and for the whole settling.
constexpr int kFrameWaitMs = 2000;
constexpr int kSettleLimitMs = 5000;
constexpr int kPollMs = 10;
constexpr int kRoundMs = 60;

// How long a window manager may take to answer a move or resize before its silence counts as a
// refusal. A size asked for waits longer while the window manager has shown no size asked for
// after it: it works through the sizes in the order they came, so until then it is only busy,
// and a busy machine can keep its answers a second and more away. A size taken over too early
// stays, and it sends the window manager a request of its own on top of the late answer.
constexpr qint64 kAnswerMs = 500;
constexpr qint64 kSizeSilenceMs = 2500;
// A window manager stopped while it had windows to frame (a loaded machine keeps it from running
// for seconds just as the program starts) is waited for longer, within the settling's limit.
constexpr qint64 kStalledMs = 4500;
// How recent a change on the screen must be to show that the window manager runs.
constexpr qint64 kRunningMs = 1000;

// How a window's logical pixels lie on the device's: its device pixel ratio, and the screen's
// corner, which both units share.
struct Scale {
    double ratio = 1.0;
    QPoint origin;

    // Qt's own mapping of a logical coordinate or extent, which rounds once.
    int toDeviceX(int x) const { return origin.x() + qRound((x - origin.x()) * ratio); }
    int toDeviceY(int y) const { return origin.y() + qRound((y - origin.y()) * ratio); }
    int toDevice(int extent) const { return qRound(extent * ratio); }
    int toLogicalX(double x) const { return origin.x() + qRound((x - origin.x()) / ratio); }
    int toLogicalY(double y) const { return origin.y() + qRound((y - origin.y()) / ratio); }
    int toLogical(double extent) const { return qRound(extent / ratio); }

    // Twips are logical; the device values they come from or go to are not rounded on the way.
    double twipsOfX(int x) const
    {
        return (origin.x() + (x - origin.x()) / ratio) * Twips::kPerPixel;
    }
    double twipsOfY(int y) const
    {
        return (origin.y() + (y - origin.y()) / ratio) * Twips::kPerPixel;
    }
    double twipsOf(int extent) const { return extent / ratio * Twips::kPerPixel; }
    double deviceOfX(double twips) const
    {
        return origin.x() + (twips / Twips::kPerPixel - origin.x()) * ratio;
    }
    double deviceOfY(double twips) const
    {
        return origin.y() + (twips / Twips::kPerPixel - origin.y()) * ratio;
    }
    double deviceOf(double twips) const { return twips / Twips::kPerPixel * ratio; }

    QRect toDevice(const QRect &logical) const
    {
        return QRect(toDeviceX(logical.x()), toDeviceY(logical.y()), toDevice(logical.width()),
                     toDevice(logical.height()));
    }
    QRect toLogical(const QRect &device) const
    {
        return QRect(toLogicalX(device.x()), toLogicalY(device.y()), toLogical(device.width()),
                     toLogical(device.height()));
    }

    // The logical coordinate whose device pixel is the first at or after `device`. Where a
    // ratio is not whole, some device pixels have no logical pixel of their own; rounding every
    // edge the same way keeps two edges placed from one another within a device pixel, where
    // rounding each to the nearest could put one a pixel before and the other a pixel after.
    int firstLogicalAtOrAfter(int device, int origin) const
    {
        int logical = origin + static_cast<int>(std::floor((device - origin) / ratio)) - 1;
        while (origin + qRound((logical - origin) * ratio) < device) {
            ++logical;
        }
        return logical;
    }
    int logicalXAt(double device) const { return firstLogicalAtOrAfter(qRound(device), origin.x()); }
    int logicalYAt(double device) const { return firstLogicalAtOrAfter(qRound(device), origin.y()); }
    // The logical extent whose device extent is the largest not above `device`, or the
    // smallest not below it. Widths round up and heights down, so that the main bar is never
    // narrower than the two windows below it and Input never pushes Output below the Key window.
    int logicalExtentAtMost(double device) const
    {
        const int wanted = qRound(device);
        int n = qMax(1, static_cast<int>(std::ceil(wanted / ratio)) + 1);
        while (n > 1 && toDevice(n) > wanted) {
            --n;
        }
        return n;
    }
    int logicalExtentAtLeast(double device) const
    {
        const int wanted = qRound(device);
        int n = qMax(1, static_cast<int>(std::floor(wanted / ratio)) - 1);
        while (toDevice(n) < wanted) {
            ++n;
        }
        return n;
    }
};

Scale scaleOf(const QWidget *window)
{
    Scale s;
    const QWindow *handle = window->windowHandle();
    const double ratio = handle ? handle->devicePixelRatio() : window->devicePixelRatioF();
    if (ratio > 0) {
        s.ratio = ratio;
    }
    if (const QScreen *screen = window->screen()) {
        s.origin = screen->geometry().topLeft();
    }
    return s;
}

// The client rectangle Qt holds for the window, turned into device pixels by Qt's own rule.
QRect qtDeviceClient(const QWidget *window)
{
    return scaleOf(window).toDevice(window->geometry());
}

// Qt asks the window manager to keep a scaled window's size to steps of one logical pixel,
// rounded to whole device pixels: two of them at 1.5 and 1.75. A window manager that keeps to
// the steps counts them from the base size, and at a base of 0 moves a size of an odd number of
// device pixels to a step beside it, fixed size or not (openbox cuts 651 to 650, mutter makes
// 131 132); Qt's record then follows, and the windows placed from it. The base size is chosen
// so that the size asked for lies on a step.
void putSizeOnAStep(QWidget *window, const QSize &logical)
{
    if (!window->sizeIncrement().isEmpty()) {
        return;
    }
    const Scale s = scaleOf(window);
    const int step = s.toDevice(1);
    if (step <= 1) {
        return;
    }
    // The smallest base whose device extent lies on the same step as the extent asked for.
    const auto baseFor = [&](int extent) {
        const int wanted = s.toDevice(extent) % step;
        for (int base = 0; base <= 4 * step; ++base) {
            if (s.toDevice(base) % step == wanted) {
                return base;
            }
        }
        return 0;
    };
    const QSize base(baseFor(logical.width()), baseFor(logical.height()));
    if (window->baseSize() != base) {
        window->setBaseSize(base);
    }
}

int kindOf(const QWidget *window)
{
    return window->windowType() == Qt::Tool ? 1 : 0;
}

} // namespace

namespace Geometry {

// What the window system shows of a group of windows: enough to tell whether a round of
// placing changed anything, or the window manager did since.
struct Placer::Picture {
    QList<QRect> clients;
    QList<QMargins> margins;
    bool operator==(const Picture &o) const { return clients == o.clients && margins == o.margins; }
};

Placer::Placer() : m_reader(WindowSystem::systemReader())
{
    m_clock.start();
}

Placer::~Placer() = default;

void Placer::setReader(std::unique_ptr<WindowSystem::Reader> reader)
{
    m_reader = std::move(reader);
    reset();
}

void Placer::reset()
{
    m_learned[0] = m_learned[1] = QMargins();
    m_requests.clear();
    m_lastChangeSeen = 0;
    m_framesAsked.invalidate();
    m_framesTold = true;
}

Placer::Request &Placer::requestFor(const QWidget *window)
{
    // A destroyed window's record goes; a new window at its address starts afresh.
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                    [](const Request &r) { return r.window.isNull(); }),
                     m_requests.end());
    for (Request &r : m_requests) {
        if (r.window == window) {
            return r;
        }
    }
    Request fresh;
    fresh.window = window;
    m_requests.push_back(fresh);
    return m_requests.back();
}

const Placer::Request *Placer::findRequest(const QWidget *window) const
{
    for (const Request &r : m_requests) {
        if (!r.window.isNull() && r.window == window) {
            return &r;
        }
    }
    return nullptr;
}

void Placer::noteRequest(QWidget *window)
{
    requestFor(window).at = m_clock.elapsed() + 1;
}

void Placer::noteSizeRequest(QWidget *window)
{
    Request &r = requestFor(window);
    r.at = r.sizeAt = m_clock.elapsed() + 1;
    r.sizeNumber = ++m_sizesAsked;
    r.sizeShown = false;
}

bool Placer::answerPending(const QWidget *window) const
{
    const Request *r = findRequest(window);
    if (!r || r->at == 0) {
        return false;
    }
    const qint64 now = m_clock.elapsed() + 1;
    if (now - r->at < kAnswerMs) {
        return true;
    }
    if (r->sizeAt == 0 || r->sizeShown || r->sizeNumber <= m_lastSizeShown) {
        return false;
    }
    // A window manager that has changed nothing on the screen lately, or has not framed a
    // window shown to it yet, may be stopped: its silence is no refusal then, for as long as a
    // stalled one is waited for. One that changed something just before it stopped says
    // nothing about the size asked for.
    const bool runsNow = m_lastChangeSeen > r->sizeAt && now - m_lastChangeSeen < kRunningMs;
    return now - r->sizeAt < kSizeSilenceMs ||
           (now - r->sizeAt < kStalledMs && (!runsNow || windowManagerBehind()));
}

// Whether one of the windows placed is shown but not yet framed by the window manager.
bool Placer::windowManagerBehind() const
{
    if (!framesAreTold()) {
        return false;
    }
    return std::any_of(m_requests.begin(), m_requests.end(), [this](const Request &r) {
        return !r.window.isNull() && r.window->isVisible() && liveMargins(r.window).isNull();
    });
}

// Notes the sizes asked for that the window system now shows.
void Placer::noteSizesShown()
{
    // Any change the window system shows is a sign that the window manager runs.
    for (Request &r : m_requests) {
        if (r.window.isNull() || !r.window->isVisible()) {
            continue;
        }
        const std::optional<QRect> real = m_reader->clientRect(r.window);
        if (real && r.lastShown && *real != *r.lastShown) {
            m_lastChangeSeen = m_clock.elapsed() + 1;
        }
        r.lastShown = real;
    }
    for (Request &r : m_requests) {
        if (r.window.isNull() || r.sizeAt == 0 || r.sizeShown || !r.window->isVisible()) {
            continue;
        }
        const std::optional<QRect> real = realClient(r.window);
        if (real && (!r.width || *r.width == real->width()) &&
            (!r.height || *r.height == real->height())) {
            r.sizeShown = true;
            m_lastSizeShown = std::max(m_lastSizeShown, r.sizeNumber);
        }
    }
}

bool Placer::framesAreTold() const
{
    if (!m_framesAsked.isValid() || m_framesAsked.elapsed() > 1000) {
        m_framesTold = m_reader->tellsFrames();
        m_framesAsked.start();
    }
    return m_framesTold;
}

// The frame as the window system tells it; none where it tells no frames, so that the windows
// keep their design client sizes there.
QMargins Placer::liveMargins(const QWidget *window) const
{
    return framesAreTold() ? m_reader->frameExtents(window) : QMargins();
}

QMargins Placer::margins(const QWidget *window) const
{
    if (!framesAreTold()) {
        return QMargins();
    }
    const QMargins live = liveMargins(window);
    return live.isNull() ? m_learned[kindOf(window)] : live;
}

// Whether the window is shown and the window system has told its frame.
bool Placer::isFramed(const QWidget *window) const
{
    return window->isVisible() && (!framesAreTold() || !liveMargins(window).isNull());
}

// Records the frame of a framed window for its kind.
void Placer::learnFrameMargins(const QWidget *window)
{
    const QMargins live = liveMargins(window);
    if (window->isVisible() && !live.isNull()) {
        m_learned[kindOf(window)] = live;
    }
}

// The client rectangle the window system holds, in Qt's logical pixels.
std::optional<QRect> Placer::realClient(const QWidget *window) const
{
    const std::optional<QRect> real = m_reader->clientRect(window);
    if (!real) {
        return std::nullopt;
    }
    return scaleOf(window).toLogical(*real);
}

// The client rectangle in device pixels. Where the window system shows the window where Qt's
// record says, its own device rectangle is taken: Qt's logical record cannot tell a window at an
// odd device pixel (one the user dragged there, or one whose extent the ratio does not divide)
// from its neighbour, and windows placed from a guess would lie a pixel or two apart.
QRect Placer::deviceClient(const QWidget *window) const
{
    if (const std::optional<QRect> shown = shownClient(window)) {
        return *shown;
    }
    return qtDeviceClient(window);
}

// Whether Qt's record of the window agrees with the window system's.
bool Placer::agrees(const QWidget *window) const
{
    if (!window->isVisible()) {
        return true;
    }
    const std::optional<QRect> real = realClient(window);
    return !real || *real == window->geometry();
}

// Takes over what the window manager did without telling Qt: a size it granted instead of the
// one asked for (some turn a request down silently), or a place it chose. Qt's record then
// matches the screen again, so the next round works from the truth and its moves are sent.
void Placer::syncWithWindowSystem(QWidget *window)
{
    if (!window->isVisible() || answerPending(window)) {
        return;
    }
    const std::optional<QRect> real = realClient(window);
    if (!real || *real == window->geometry()) {
        return;
    }
    if (real->size() != window->size()) {
        window->setFixedSize(real->size());
    }
    window->setGeometry(*real);
}

// Asks for a client extent unless the window manager already answered this very request with
// another one; then its answer stands, and becomes the fixed extent, or the next change of the
// other extent would squeeze the window back to what was asked.
void Placer::requestExtent(QWidget *window, std::optional<int> Request::*asked, int wanted,
                           int current, void (QWidget::*apply)(int))
{
    Request &r = requestFor(window);
    if (r.*asked == wanted) {
        // While the answer may still come, Qt's record can be an answer to an earlier request.
        if (current != wanted && window->isVisible() && !answerPending(window)) {
            (window->*apply)(current);
        }
        return;
    }
    r.*asked = wanted;
    noteSizeRequest(window);
    QSize size = window->size();
    (asked == &Request::width ? size.rwidth() : size.rheight()) = wanted;
    putSizeOnAStep(window, size);
    (window->*apply)(wanted);
}

Placer::Picture Placer::pictureOf(const QList<QPointer<QWidget>> &windows) const
{
    Picture p;
    for (const QPointer<QWidget> &w : windows) {
        p.clients << (w ? w->geometry() : QRect());
        p.margins << (w ? liveMargins(w) : QMargins());
    }
    return p;
}

double Placer::left(const QWidget *window) const
{
    return scaleOf(window).twipsOfX(deviceClient(window).x() - margins(window).left());
}

double Placer::top(const QWidget *window) const
{
    return scaleOf(window).twipsOfY(deviceClient(window).y() - margins(window).top());
}

double Placer::frameWidth(const QWidget *window) const
{
    const QMargins m = margins(window);
    return scaleOf(window).twipsOf(m.left() + m.right());
}

double Placer::frameHeight(const QWidget *window) const
{
    const QMargins m = margins(window);
    return scaleOf(window).twipsOf(m.top() + m.bottom());
}

double Placer::width(const QWidget *window) const
{
    const QMargins m = margins(window);
    return scaleOf(window).twipsOf(deviceClient(window).width() + m.left() + m.right());
}

double Placer::height(const QWidget *window) const
{
    const QMargins m = margins(window);
    return scaleOf(window).twipsOf(deviceClient(window).height() + m.top() + m.bottom());
}

// The logical coordinate that puts a client edge at the device pixel `target` or the one after
// it. Where the window system shows the window where Qt's record says, the step is taken from
// where the edge really lies, a logical pixel at a time: a window manager or Qt's own rounding
// may map a logical pixel otherwise than the ratio alone says.
int Placer::logicalEdge(const QWidget *window, int target, int current, int shown,
                        int guess) const
{
    if (!window->isVisible() || answerPending(window)) {
        return guess;
    }
    const int off = shown - target;
    if (off >= 0 && off <= 1) {
        return current;
    }
    const double ratio = scaleOf(window).ratio;
    int step = qRound(-off / ratio);
    if (step == 0) {
        step = off < 0 ? 1 : -1;
    }
    return current + step;
}

// The client rectangle as the window system shows it, where it shows what Qt's record says.
std::optional<QRect> Placer::shownClient(const QWidget *window) const
{
    if (!window->isVisible()) {
        return std::nullopt;
    }
    const std::optional<QRect> real = m_reader->clientRect(window);
    if (!real || scaleOf(window).toLogical(*real) != window->geometry()) {
        return std::nullopt;
    }
    return real;
}

void Placer::setLeft(QWidget *window, double twips)
{
    setEdge(window, twips, Qt::Horizontal);
}

void Placer::setTop(QWidget *window, double twips)
{
    setEdge(window, twips, Qt::Vertical);
}

void Placer::setEdge(QWidget *window, double twips, Qt::Orientation axis)
{
    const bool left = axis == Qt::Horizontal;
    const Scale s = scaleOf(window);
    const double device = left ? s.deviceOfX(twips) + margins(window).left()
                               : s.deviceOfY(twips) + margins(window).top();
    int edge = left ? s.logicalXAt(device) : s.logicalYAt(device);
    const QPoint at = window->geometry().topLeft();
    const int current = left ? at.x() : at.y();
    if (const std::optional<QRect> shown = shownClient(window)) {
        edge = logicalEdge(window, qRound(device), current, left ? shown->x() : shown->y(), edge);
    }
    if (edge != current) {
        noteRequest(window);
        window->setGeometry(
            QRect(left ? QPoint(edge, at.y()) : QPoint(at.x(), edge), window->size()));
    }
}

void Placer::setWidth(QWidget *window, double twips)
{
    const Scale s = scaleOf(window);
    const QMargins m = margins(window);
    requestExtent(window, &Request::width,
                  s.logicalExtentAtLeast(s.deviceOf(twips) - m.left() - m.right()), window->width(),
                  &QWidget::setFixedWidth);
}

void Placer::setHeight(QWidget *window, double twips)
{
    const Scale s = scaleOf(window);
    const QMargins m = margins(window);
    requestExtent(window, &Request::height,
                  s.logicalExtentAtMost(s.deviceOf(twips) - m.top() - m.bottom()), window->height(),
                  &QWidget::setFixedHeight);
}

void Placer::settle(const QList<QWidget *> &windows, const std::function<void()> &place)
{
    place();
    if (windows.isEmpty()) {
        return;
    }
    QList<QPointer<QWidget>> group;
    for (QWidget *w : windows) {
        group << QPointer<QWidget>(w);
    }
    const auto allFramed = [this, group] {
        return std::all_of(group.begin(), group.end(), [this](const QPointer<QWidget> &w) {
            return !w || !w->isVisible() || isFramed(w);
        });
    };
    const auto learn = [this, group] {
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

    // The timer lives with the first window; the placer outlives every window it places.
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
        noteSizesShown();
        for (const QPointer<QWidget> &w : group) {
            if (w) {
                syncWithWindowSystem(w);
            }
        }
        learn();
        const Picture before = pictureOf(group);
        place();
        const Picture after = pictureOf(group);
        const bool truthKnown =
            std::all_of(group.begin(), group.end(),
                        [this](const QPointer<QWidget> &w) { return !w || agrees(w); });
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

double Placer::devicePixel(const QWidget *window) const
{
    return scaleOf(window).twipsOf(1);
}

double Placer::screenWidth() const
{
    return Twips::fromPixels(QGuiApplication::primaryScreen()->geometry().width());
}

double Placer::screenHeight() const
{
    return Twips::fromPixels(QGuiApplication::primaryScreen()->geometry().height());
}

} // namespace Geometry
