#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace WindowSystem {
class Reader;
}

namespace Geometry {

// Places the program's windows by their outer rectangles (frame and caption included), given
// in twips of logical pixels: at a scaled screen's device pixel ratio r, a window of the design
// size covers r times as many device pixels. The outer rectangle is worked out from the client
// rectangle and the frame as the window system tells them, in device pixels; a window the
// window system has not framed yet takes the frame last seen on a framed window of the same
// kind, so that every reading of one moment describes one consistent picture.
class Placer
{
public:
    Placer();
    ~Placer();
    Placer(const Placer &) = delete;
    Placer &operator=(const Placer &) = delete;

    // Tests put a window system of their own in place.
    void setReader(std::unique_ptr<WindowSystem::Reader> reader);
    // Forgets the frames learned and the sizes asked for.
    void reset();

    double left(const QWidget *window) const;
    double top(const QWidget *window) const;
    double width(const QWidget *window) const;
    double height(const QWidget *window) const;
    // The frame's share of the outer width and height.
    double frameWidth(const QWidget *window) const;
    double frameHeight(const QWidget *window) const;
    // These place the client so that the outer rectangle lands where asked, whatever the
    // window system knows of the frame at this moment.
    void setLeft(QWidget *window, double twips);
    void setTop(QWidget *window, double twips);
    // Sets the outer size by sizing the client to the outer size minus the frame. A client size
    // the window manager has already turned down once is not asked for again: the size it
    // granted stands, and the windows around are placed from it.
    void setWidth(QWidget *window, double twips);
    void setHeight(QWidget *window, double twips);

    // Runs `place` now and again as the window system frames the windows and answers the
    // moves: once every shown one of `windows` is framed (or after a bounded wait, for window
    // managers that tell no frames), and then until a round finds nothing left to change.
    // `place` must work everything out afresh from the current picture each time.
    void settle(const QList<QWidget *> &windows, const std::function<void()> &place);

    // One device pixel of the window's screen, in twips.
    double devicePixel(const QWidget *window) const;

    double screenWidth() const;
    double screenHeight() const;

private:
    // What was last asked of the window manager for one window.
    struct Request {
        QPointer<const QWidget> window;
        std::optional<int> width;
        std::optional<int> height;
        qint64 at = 0;          // when the last request went out, 0 for none
        qint64 sizeAt = 0;      // when the last size was asked for
        quint64 sizeNumber = 0; // its place in the order of all sizes asked for
        bool sizeShown = false; // the window system shows it
        std::optional<QRect> lastShown; // the client rectangle shown when last looked at
    };
    struct Picture;

    Request &requestFor(const QWidget *window);
    const Request *findRequest(const QWidget *window) const;
    void noteRequest(QWidget *window);
    bool answerPending(const QWidget *window) const;
    bool windowManagerBehind() const;
    void noteSizeRequest(QWidget *window);
    void noteSizesShown();
    bool framesAreTold() const;
    QMargins liveMargins(const QWidget *window) const;
    QMargins margins(const QWidget *window) const;
    bool isFramed(const QWidget *window) const;
    void learnFrameMargins(const QWidget *window);
    std::optional<QRect> realClient(const QWidget *window) const;
    QRect deviceClient(const QWidget *window) const;
    std::optional<QRect> shownClient(const QWidget *window) const;
    int logicalEdge(const QWidget *window, int target, int current, int shown, int guess) const;
    // The left edge (Qt::Horizontal) or the top edge of the client at `twips`.
    void setEdge(QWidget *window, double twips, Qt::Orientation axis);
    bool agrees(const QWidget *window) const;
    void syncWithWindowSystem(QWidget *window);
    void requestExtent(QWidget *window, std::optional<int> Request::*asked, int wanted, int current,
                       void (QWidget::*apply)(int));
    Picture pictureOf(const QList<QPointer<QWidget>> &windows) const;

    std::unique_ptr<WindowSystem::Reader> m_reader;
    QMargins m_learned[2]; // device pixels; [0] ordinary windows, [1] tool windows
    std::vector<Request> m_requests;
    quint64 m_sizesAsked = 0;
    quint64 m_lastSizeShown = 0; // the latest size asked for that the window system shows
    qint64 m_lastChangeSeen = 0; // when the window system was last seen to change a window
    QElapsedTimer m_clock;
    // Whether frames are told is asked at most once a second: it costs a round trip.
    mutable QElapsedTimer m_framesAsked;
    mutable bool m_framesTold = true;
};

} // namespace Geometry
