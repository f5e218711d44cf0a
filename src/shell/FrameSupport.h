#pragma once

// Whether the window system tells the frames of windows in a way Qt reads faithfully. On X11
// that is the window manager's _NET_FRAME_EXTENTS; without it Qt guesses the frame from the
// window tree, which some window managers (weston's Xwayland among them) fill with windows
// that are no frame at all. Elsewhere Qt's word is taken.
bool windowSystemTellsFrames();
