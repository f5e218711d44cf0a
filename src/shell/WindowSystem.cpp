#include "shell/WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef QUILLMOOR_HAVE_XCB
#include <QByteArray>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool x11WindowManagerTellsFrames(xcb_connection_t *connection)
{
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
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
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

namespace WindowSystem {

bool tellsFrames()
{
    // On native Wayland the frame is the program's own decoration and the compositor places
    // every window: there is no arrangement to keep, only the design client sizes.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return false;
    }
#ifdef QUILLMOOR_HAVE_XCB
    if (xcb_connection_t *connection = x11Connection()) {
        // Asked each time: a window manager may be replaced while the program runs.
        return x11WindowManagerTellsFrames(connection);
    }
#endif
    return true;
}

std::optional<QRect> clientRect(const QWidget *window)
{
#ifdef QUILLMOOR_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window->windowHandle()) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry) {
        return std::nullopt;
    }
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr);
    std::optional<QRect> rect;
    if (origin) {
        rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    std::free(origin);
    std::free(geometry);
    return rect;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

} // namespace WindowSystem
