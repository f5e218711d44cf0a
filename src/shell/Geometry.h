#pragma once

#include <QList>
#include <QMargins>

#include <functional>

class QWidget;

// A window's outer rectangle (frame and caption included) in twips, worked out from its client
// rectangle and its frame margins. A window the window system has not framed yet takes the
// margins last seen on a framed window of the same kind, so that every reading of one moment
// describes one consistent picture.
namespace Geometry {

QMargins frameMargins(const QWidget *window);

double left(const QWidget *window);
double top(const QWidget *window);
double width(const QWidget *window);
double height(const QWidget *window);
// The frame's share of the outer width and height.
double frameWidth(const QWidget *window);
double frameHeight(const QWidget *window);
// These place the client so that the outer rectangle lands where asked, whatever the window
// system knows of the frame at this moment.
void setLeft(QWidget *window, double twips);
void setTop(QWidget *window, double twips);
// Sets the outer size by sizing the client to the outer size minus the frame. A client size the
// window manager has already turned down once is not asked for again: the size it granted
// stands, and the windows around are placed from it.
void setWidth(QWidget *window, double twips);
void setHeight(QWidget *window, double twips);

// Runs `place` now and again as the window system frames the windows and answers the moves:
// once every shown one of `windows` is framed (or after a bounded wait, for window managers
// that tell no frames), and then until a round finds nothing left to change. `place` must work
// everything out afresh from the current picture each time.
void settle(const QList<QWidget *> &windows, const std::function<void()> &place);

double screenWidth();
double screenHeight();

} // namespace Geometry
