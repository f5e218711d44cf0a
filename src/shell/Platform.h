#pragma once

#include <QByteArray>
#include <QStringList>

class QProcessEnvironment;

// The window system the program asks Qt for. Its windows are placed by the program around the
// main bar, which Wayland's shell protocol does not allow: in a Wayland session with an X
// display at hand (Xwayland) it asks for X11 first, unless the user chose a platform.
// Returns the value for QT_QPA_PLATFORM, or an empty array to leave Qt's choice alone.
QByteArray preferredPlatform(const QStringList &arguments, const QProcessEnvironment &environment);
