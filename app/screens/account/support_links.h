#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// The support contacts and web pages, from the build settings. Links are
// built with QUrl's setters, so a configured value can never add a query.
class SupportLinks {
public:
    SupportLinks() = delete;

    static QString phoneNumber();
    static QString email();
    static QUrl website();
    static QString websiteHost();
    static QUrl phoneUrl();
    // mailto:<email>?subject=Support Request&body=Hello, I need help with...
    static QUrl emailUrl();
    // The web site's "/privacy" page (also what "Terms & Conditions" opens).
    static QUrl privacyUrl();
};

}  // namespace quorvel
