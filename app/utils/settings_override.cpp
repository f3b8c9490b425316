/*
 * Resolves a setting on each call; an environment variable set to an empty string leaves the
 * built-in value standing.
 */
#include "app/utils/settings_override.h"

#include <QByteArray>
#include <QtGlobal>

namespace quorvel {

QString buildSetting(const char *builtIn, const char *envName)
{
#ifdef QUORVEL_ALLOW_ENV_OVERRIDES
    const QByteArray value = qgetenv(envName);
    if (!value.isEmpty())
        return QString::fromUtf8(value);
#else
    Q_UNUSED(envName);
#endif
    return QString::fromUtf8(builtIn);
}

}  // namespace quorvel
