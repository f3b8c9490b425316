/*
 * Filters links by scheme and host and hands the accepted ones to the desktop's command-line
 * tools. canOpen and open both go through isAllowed first, so open does not depend on an earlier
 * canOpen. Callers reach the opener through instance(), which prefers a replacement set by
 * setInstance.
 */
#include "app/services/url_opener.h"

#include "app/utils/app_exception.h"

#include <QProcess>

namespace quorvel {

namespace {
// Not owned: whoever sets it must clear it before destroying that opener, since instance()
// dereferences it.
UrlOpener *g_override = nullptr;
}

bool UrlOpener::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web link without a host is refused; tel and mailto links have none, so they are not tested
    // for it.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("tel") || scheme == QLatin1String("mailto");
}

bool UrlOpener::canOpen(const QUrl &url)
{
    if (!isAllowed(url))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks the calling thread for up to five seconds. A tool that is missing, hangs or fails
    // counts as no handler.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty();
}

void UrlOpener::open(const QUrl &url)
{
    if (!isAllowed(url))
        throw AppException(QStringLiteral("This link cannot be opened: ") + url.scheme());
    // Success means only that xdg-open was started, not that the link was opened.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}))
        throw AppException(QStringLiteral("Could not start the desktop's link opener"));
}

UrlOpener &UrlOpener::instance()
{
    static UrlOpener desktop;
    return g_override ? *g_override : desktop;
}

void UrlOpener::setInstance(UrlOpener *opener)
{
    g_override = opener;
}

}  // namespace quorvel
