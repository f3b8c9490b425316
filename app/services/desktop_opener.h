#pragma once

#include <QFlags>
#include <QString>
#include <QUrl>

namespace quorvel {

// Hands links and saved files to the desktop: links with the desktop's
// handler (xdg-open), files with their default application or shown in the
// file manager. Never through a shell. Each caller names what it may open;
// anything else is refused. Tests replace the process-wide opener.
class DesktopOpener {
public:
    enum class Target {
        Web = 0x1,    // http and https links with a host
        Phone = 0x2,  // tel: links
        Mail = 0x4,   // mailto: links
    };
    Q_DECLARE_FLAGS(Targets, Target)

    virtual ~DesktopOpener() = default;

    // Whether `url` is one of the `allowed` kinds of link.
    static bool isAllowed(const QUrl &url, Targets allowed);
    // Whether the link is allowed and a handler exists for its scheme (web
    // links: always).
    virtual bool canOpen(const QUrl &url, Targets allowed);
    // Hands the link to the desktop; throws AppException when it is refused
    // or the desktop's opener cannot be started.
    virtual void open(const QUrl &url, Targets allowed);

    // A saved file with its default application; true when the desktop
    // accepted it.
    virtual bool openFile(const QString &path);
    // The folder with the file selected, else the folder.
    virtual bool showInFolder(const QString &path);
    // "Open": the file, else its folder with it selected.
    static void openOrReveal(const QString &path);

    static DesktopOpener &instance();
    // Replaces the process-wide opener (nullptr: the desktop's again). The
    // caller keeps ownership.
    static void setInstance(DesktopOpener *opener);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DesktopOpener::Targets)

}  // namespace quorvel
