#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// Opens web, telephone and e-mail links with the desktop's handler
// (xdg-open). Only the schemes http, https, tel and mailto are ever handed
// on; anything else is refused. Tests replace the process-wide opener.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    static bool isAllowed(const QUrl &url);

    // Whether a handler exists for the link's scheme (web links: always).
    virtual bool canOpen(const QUrl &url);
    // Hands the link to the desktop; throws AppException when it is refused
    // or the desktop's opener cannot be started.
    virtual void open(const QUrl &url);

    static UrlOpener &instance();
    // Replaces the process-wide opener (nullptr: the desktop's again). The
    // caller keeps ownership.
    static void setInstance(UrlOpener *opener);
};

}  // namespace quorvel
