#pragma once

#include <QMargins>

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

double screenWidth();
double screenHeight();

} // namespace Geometry
