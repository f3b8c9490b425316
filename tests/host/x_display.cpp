/*
 * Examines and controls the windows of an X display through an xcb connection of its own. The
 * constructor connects and keeps the root window of the chosen screen; viewableWindows() searches
 * that root's children, and the ids it returns are what the icon, capture, close and destroy calls
 * take. Queries block for their reply, and a failed one gives a null reply that becomes an empty
 * result or a skipped window. After a failed connect m_connection stays null, so check
 * isConnected() before passing window ids around.
 */
#include "tests/host/x_display.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace quorvel::test {

namespace {
// Owns a reply that xcb allocated with malloc and left to the caller to free. Null means that the
// request failed, so test it before using ->. Keep it a local and do not copy it, since each copy
// would free the same block.
template <typename T>
struct Reply {
    T *p;
    explicit Reply(T *reply) : p(reply) {}
    ~Reply() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
}  // namespace

XDisplay::XDisplay(const QString &display)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect() does not return null on failure but a connection in an error state, which
    // still has to be released with xcb_disconnect().
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Screens can only be reached by stepping through the list: ":5.1" gives screenNumber 1 and
    // one step, ":5" gives 0 and stays on the first screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_connection = c;
    m_root = it.data->root;
}

XDisplay::~XDisplay()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

uint32_t XDisplay::atom(const char *name)
{
    // The 0 (only_if_exists) makes the server create a name it does not know yet, so XCB_ATOM_NONE
    // comes back only when the request failed.
    Reply reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

QString XDisplay::title(uint32_t window)
{
    // Any property type is accepted, and the length counts 32-bit units, so up to 4096 bytes of
    // title are read.
    Reply reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    // A window without the property answers with format 0, which ends here as an empty title.
    if (!reply || reply->format != 8)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.p)),
                             xcb_get_property_value_length(reply.p));
}

std::vector<XDisplay::Window> XDisplay::viewableWindows(const QString &wanted)
{
    std::vector<Window> found;
    if (!m_connection)
        return found;
    Reply tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.p);
    const int count = xcb_query_tree_children_length(tree.p);
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = children[i];
        Reply attrs(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr));
        // A window can vanish after the tree was read; its null reply then skips it. The title
        // costs another round trip, so it is asked for last.
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE || title(w) != wanted)
            continue;
        Reply geo(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w), nullptr));
        if (geo)
            found.push_back({w, QRect(geo->x, geo->y, geo->width, geo->height)});
    }
    return found;
}

std::vector<XDisplay::Window> XDisplay::waitForViewableWindows(const QString &wanted, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Looks before it checks the time, so a timeout of 0 still gives one full look.
        auto windows = viewableWindows(wanted);
        if (!windows.empty() || deadline.hasExpired())
            return windows;
        QThread::msleep(20);
    }
}

QSize XDisplay::iconSize(uint32_t window)
{
    Reply reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, 2),
        nullptr));
    // Only the width and height at the head of the icon data were asked for: two 32-bit values,
    // hence 8 bytes.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 8)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.p));
    return QSize(static_cast<int>(v[0]), static_cast<int>(v[1]));
}

QImage XDisplay::capture(uint32_t window)
{
    if (!m_connection)
        return {};
    Reply geo(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geo || geo->width == 0 || geo->height == 0)
        return {};
    Reply image(xcb_get_image_reply(m_connection,
                                    xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geo->width,
                                                  geo->height, ~0u),
                                    nullptr));
    const int width = geo->width;
    const int height = geo->height;
    // Depth 24 comes as 32 bits a pixel in the server's (little-endian) order,
    // which is QImage's RGB32.
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.p) < width * height * 4)
        return {};
    // The QImage only wraps the reply's buffer, which is freed on return; copy() gives the caller
    // pixels of its own.
    return QImage(xcb_get_image_data(image.p), width, height, width * 4, QImage::Format_RGB32).copy();
}

void XDisplay::requestClose(uint32_t window)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server hands the event to the client that created the window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // No reply is awaited, so without the flush the request could stay in xcb's output buffer.
    xcb_flush(m_connection);
}

void XDisplay::destroy(uint32_t window)
{
    xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
}

}  // namespace quorvel::test
