#pragma once

#include <QRect>

#include <optional>

class QWidget;

// What the window system itself says about the program's windows, where Qt's own record may
// lag behind or guess.
namespace WindowSystem {

// Whether frames are told in a way Qt reads faithfully. On X11 that is the window manager's
// _NET_FRAME_EXTENTS; without it Qt guesses the frame from the window tree, which some window
// managers (weston's Xwayland among them) fill with windows that are no frame at all. On native
// Wayland, never. Elsewhere Qt's word is taken.
bool tellsFrames();

// The client rectangle on the screen as the X server holds it: what the window manager really
// granted, even where it turned a request down without telling Qt. Nothing off X11.
std::optional<QRect> clientRect(const QWidget *window);

} // namespace WindowSystem
