#pragma once

#include <QMargins>
#include <QRect>

#include <memory>
#include <optional>

class QWidget;

// What the window system itself says about the program's windows, where Qt's own record may
// lag behind or guess. Everything here is in device pixels, the window system's own unit; Qt's
// geometry is in logical pixels, which differ wherever the screen is scaled.
namespace WindowSystem {

class Reader
{
public:
    virtual ~Reader() = default;

    // Whether frames are told in a way that can be trusted. On X11 that is the window
    // manager's _NET_FRAME_EXTENTS; without it Qt guesses the frame from the window tree, which
    // some window managers (weston's Xwayland among them) fill with windows that are no frame
    // at all. On native Wayland, never. Elsewhere Qt's word is taken.
    virtual bool tellsFrames() = 0;

    // The client rectangle on the screen as the window system holds it: what the window
    // manager really granted, even where it turned a request down without telling Qt. Nothing
    // where the window system cannot be asked.
    virtual std::optional<QRect> clientRect(const QWidget *window) = 0;

    // The frame around the client; null while the window is not framed.
    virtual QMargins frameExtents(const QWidget *window) = 0;
};

// The reader for the window system the program runs on.
std::unique_ptr<Reader> systemReader();

// Whether the pointer is over a top-level window that only takes input and shows nothing: on
// X11 that is a window manager's invisible resize border (kwin puts one round each window,
// reaching over its neighbours, fixed-size windows too). False elsewhere.
bool pointerOverInputOnlyWindow();

} // namespace WindowSystem
