#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace quorvel::test {

// A plain X client that looks at the top-level windows of a display the way
// a window manager or a user's tool would, from outside the host process.
class XDisplay {
public:
    explicit XDisplay(const QString &display);
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    struct Window {
        uint32_t id = 0;
        QRect geometry;  // device pixels, relative to the root
    };
    // Mapped (viewable) top-level windows whose title is exactly `title`.
    std::vector<Window> viewableWindows(const QString &title);
    // Polls until at least one such window is viewable or the time is up.
    std::vector<Window> waitForViewableWindows(const QString &title, int timeoutMs);

    // Size of the first image in the window's _NET_WM_ICON, empty when none.
    QSize iconSize(uint32_t window);

    // What the window shows now (for a top-level window without a window
    // manager, as the screen shows it); null when it cannot be read.
    QImage capture(uint32_t window);

    // Asks the window to close, as a window manager's close button does
    // (WM_PROTOCOLS / WM_DELETE_WINDOW).
    void requestClose(uint32_t window);
    // Destroys the window outright, as `xdotool windowclose` does.
    void destroy(uint32_t window);

private:
    uint32_t atom(const char *name);
    QString title(uint32_t window);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
};

}  // namespace quorvel::test
