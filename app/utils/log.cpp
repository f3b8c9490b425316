/*
 * The three marked levels all go out through qDebug, so a message-type filter cannot tell errors
 * from debug output; only the prefix does.
 */
#include "app/utils/log.h"

#include <QDebug>

namespace quorvel::log {

void error(const QString &message)
{
    qDebug().noquote() << QStringLiteral("❌ ") + message;
}

void debug(const QString &message)
{
    qDebug().noquote() << QStringLiteral("🔍 Debug: ") + message;
}

void warning(const QString &message)
{
    qDebug().noquote() << QStringLiteral("⚠️ ") + message;
}

void plain(const QString &message)
{
    qDebug().noquote() << message;
}

}  // namespace quorvel::log
