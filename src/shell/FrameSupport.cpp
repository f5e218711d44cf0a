/*
 * Answers whether frame extents can be relied on by looking for _NET_FRAME_EXTENTS in the root
 * window's _NET_SUPPORTED list. Only the xcb platform is asked; other platforms, and builds
 * without QUILLMOOR_HAVE_XCB, get true. Nothing is kept between calls, so each X11 answer costs up
 * to three blocking round trips.
 */
#include "shell/FrameSupport.h"

#include <QGuiApplication>

#ifdef QUILLMOOR_HAVE_XCB
#include <QByteArray>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    // Passing true looks the name up without creating it, so a name nobody has interned yields
    // XCB_ATOM_NONE, as a failed request does.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool x11WindowManagerTellsFrames()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return true;
    }
    const xcb_atom_t supported = atomNamed(connection, QByteArrayLiteral("_NET_SUPPORTED"));
    const xcb_atom_t extents = atomNamed(connection, QByteArrayLiteral("_NET_FRAME_EXTENTS"));
    if (supported == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    // A root without the property gives a reply of format 0, which leaves found false.
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length is in bytes and each atom takes four, so 240 bytes are 60 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int n = 0; n < count && !found; ++n) {
            found = atoms[n] == extents;
        }
    }
    std::free(reply);
    return found;
}

} // namespace
#endif

bool windowSystemTellsFrames()
{
#ifdef QUILLMOOR_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Asked each time: a window manager may be replaced while the program runs.
        return x11WindowManagerTellsFrames();
    }
#endif
    return true;
}
