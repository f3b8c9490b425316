/*
 * Turns the configured support phone, email and web site into trimmed text and links ready to
 * open. phoneUrl() and emailUrl() wrap the trimmed texts, while websiteHost() and privacyUrl()
 * start from the cleaned URL that website() returns.
 */
#include "app/screens/account/support_links.h"

#include "app/build_config.h"
#include "app/utils/settings_override.h"

#include <QUrlQuery>

namespace quorvel {

QString SupportLinks::phoneNumber()
{
    return buildSetting(build_config::kSupportPhone, "QUORVEL_SUPPORT_PHONE").trimmed();
}

QString SupportLinks::email()
{
    return buildSetting(build_config::kSupportEmail, "QUORVEL_SUPPORT_EMAIL").trimmed();
}

QUrl SupportLinks::website()
{
    QUrl url(buildSetting(build_config::kWebsiteUrl, "QUORVEL_WEBSITE_URL").trimmed());
    // Forces https and drops query and fragment whatever was configured. The path is kept, so a
    // configured `/shop?x=1#top` ends as `/shop`.
    url.setScheme(QStringLiteral("https"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString SupportLinks::websiteHost()
{
    return website().host();
}

QUrl SupportLinks::phoneUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(phoneNumber());
    return url;
}

QUrl SupportLinks::emailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(email());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Support Request"));
    query.addQueryItem(QStringLiteral("body"), QStringLiteral("Hello, I need help with..."));
    url.setQuery(query);
    return url;
}

QUrl SupportLinks::privacyUrl()
{
    QUrl url = website();
    // Replaces the configured path rather than appending to it.
    url.setPath(QStringLiteral("/privacy"));
    return url;
}

}  // namespace quorvel
