#pragma once

#include <QList>
#include <QMargins>

#include <functional>

class QWidget;

// A window's outer rectangle (frame and caption included) in twips. Windows not yet shown have
// no frame on X11; for them the margins learned from shown windows of the same kind stand in.
namespace Geometry {

QMargins frameMargins(const QWidget *window);
// Records the margins of every shown window, per kind; returns true when something changed.
bool learnFrameMargins(const QWidget *window);

double left(const QWidget *window);
double top(const QWidget *window);
double width(const QWidget *window);
double height(const QWidget *window);
void setLeft(QWidget *window, double twips);
void setTop(QWidget *window, double twips);
// Sets the outer size by sizing the client to the outer size minus the frame.
void setWidth(QWidget *window, double twips);
void setHeight(QWidget *window, double twips);

// Runs `place` now and, when the window is shown but the window system has not framed it yet
// (on X11 that comes a moment after showing), once more as soon as its frame is known: until
// then its outer size is only an estimate, and a move may land the client where the frame
// should be.
void placeAndSettle(QWidget *window, const std::function<void()> &place);
// The same for several windows placed together: once every shown one of them is framed, `place`
// runs again (it does not run now).
void settleWhenFramed(const QList<QWidget *> &windows, const std::function<void()> &place);

double screenWidth();
double screenHeight();

} // namespace Geometry
