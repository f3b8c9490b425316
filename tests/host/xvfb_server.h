#pragma once

#include <QProcess>
#include <QString>

namespace quorvel::test {

// A private Xvfb on a display number it picks itself (-displayfd), stopped
// when the object dies (and with the test process if that dies first).
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();

    static bool isInstalled();
    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }  // ":N"

private:
    QProcess m_process;
    QString m_display;
};

}  // namespace quorvel::test
