/*
 * Answers questions about window frames, client rectangles and the pointer, from the X server when
 * Qt runs on xcb and from Qt's own record otherwise. systemReader chooses between the two readers
 * by whether x11Connection yields a connection. X11Reader then sends each request over that
 * connection and waits for the reply. A failed request shows up as a null reply and ends as an
 * empty value or a fallback to Qt's margins, so callers see no errors.
 */
#include "shell/WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef QUILLMOOR_HAVE_XCB
#include <QByteArray>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

// The frame as Qt knows it, turned from its logical pixels into device pixels.
QMargins qtFrameExtents(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    // Without a native window there is no frame or pixel ratio to read.
    if (!handle) {
        return {};
    }
    const QMargins m = handle->frameMargins();
    const qreal r = handle->devicePixelRatio();
    // At a ratio of 1.5, a top margin of 25 becomes 37.5 and rounds to 38.
    return QMargins(qRound(m.left() * r), qRound(m.top() * r), qRound(m.right() * r),
                    qRound(m.bottom() * r));
}

#ifdef QUILLMOOR_HAVE_XCB
// xcb allocates replies with malloc and leaves them to the caller, so they need free, not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    // The true argument means "only if it exists": a name nobody has interned yields XCB_ATOM_NONE
    // instead of a new atom.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, name.size(), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A property of 32-bit values, or an empty list.
QList<quint32> cardinals(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type, uint32_t count)
{
    // The length is counted in 32-bit units, so a count of 4 reads at most 16 bytes.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, property, type, 0, count),
        nullptr));
    QList<quint32> values;
    // A missing property answers with format 0, and one of another type with that type and no
    // data; both leave the list empty.
    if (reply && reply->format == 32 && reply->type == type) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        // The length comes in bytes: 16 bytes make 4 values.
        const int n = xcb_get_property_value_length(reply.get()) / 4;
        values.reserve(n);
        for (int i = 0; i < n; ++i) {
            values << data[i];
        }
    }
    return values;
}

bool x11WindowManagerTellsFrames(xcb_connection_t *connection)
{
    const xcb_atom_t supported = atomNamed(connection, QByteArrayLiteral("_NET_SUPPORTED"));
    const xcb_atom_t extents = atomNamed(connection, QByteArrayLiteral("_NET_FRAME_EXTENTS"));
    if (supported == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The window manager lists the hints it supports on the root window; at most 4096 are read.
    return cardinals(connection, root, supported, XCB_ATOM_ATOM, 4096).contains(extents);
}

class X11Reader : public WindowSystem::Reader
{
public:
    explicit X11Reader(xcb_connection_t *connection) : m_connection(connection) {}

    bool tellsFrames() override
    {
        // Asked each time: a window manager may be replaced while the program runs.
        return x11WindowManagerTellsFrames(m_connection);
    }

    std::optional<QRect> clientRect(const QWidget *window) override
    {
        // winId() would create a native window; asking must not have that side effect.
        if (!window->windowHandle()) {
            return std::nullopt;
        }
        const auto id = static_cast<xcb_window_t>(window->winId());
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr));
        if (!geometry) {
            return std::nullopt;
        }
        // Under a window manager the parent is usually its frame, so the geometry's own x and y
        // are not screen positions. Translating the window's corner to the root gives them: a
        // client at 4,28 inside a frame at 100,50 yields 104,78.
        const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, id, geometry->root, 0, 0),
            nullptr));
        if (!origin) {
            return std::nullopt;
        }
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

    // The property's order differs from that of QMargins, hence the swapped middle indexes: 4, 5,
    // 28, 6 becomes left 4, top 28, right 5, bottom 6.
    QMargins frameExtents(const QWidget *window) override
    {
        if (!window->windowHandle()) {
            return {};
        }
        // An atom stays valid once found, so it is kept; while absent it is looked up again on
        // each call.
        if (m_extents == XCB_ATOM_NONE) {
            m_extents = atomNamed(m_connection, QByteArrayLiteral("_NET_FRAME_EXTENTS"));
        }
        // Left, right, top, bottom.
        const QList<quint32> e = cardinals(m_connection, static_cast<xcb_window_t>(window->winId()),
                                           m_extents, XCB_ATOM_CARDINAL, 4);
        // Until the window manager sets the property, Qt reads the frame from the window tree.
        return e.size() == 4 ? QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]))
                             : qtFrameExtents(window);
    }

private:
    // Borrowed from Qt, which closes it; the reader must not outlive the application object.
    xcb_connection_t *m_connection;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
};
#endif

// Elsewhere Qt's own record is all there is; its frame is given in logical pixels.
class QtReader : public WindowSystem::Reader
{
public:
    bool tellsFrames() override
    {
        // On native Wayland the frame is the program's own decoration and the compositor places
        // every window: there is no arrangement to keep, only the design client sizes.
        return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    }

    std::optional<QRect> clientRect(const QWidget *) override { return std::nullopt; }

    QMargins frameExtents(const QWidget *window) override { return qtFrameExtents(window); }
};

} // namespace

namespace WindowSystem {

std::unique_ptr<Reader> systemReader()
{
#ifdef QUILLMOOR_HAVE_XCB
    if (xcb_connection_t *connection = x11Connection()) {
        return std::make_unique<X11Reader>(connection);
    }
#endif
    return std::make_unique<QtReader>();
}

bool pointerOverInputOnlyWindow()
{
#ifdef QUILLMOOR_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) {
        return false;
    }
    const Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr));
    // The child is the root's direct child under the pointer, and none over the bare desktop.
    if (!pointer || pointer->child == XCB_WINDOW_NONE) {
        return false;
    }
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, pointer->child), nullptr));
    return attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
#else
    return false;
#endif
}

} // namespace WindowSystem
