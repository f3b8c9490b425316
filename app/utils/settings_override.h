#pragma once

#include <QString>

namespace quorvel {

// A build-time setting, which a test build (QUORVEL_ALLOW_ENV_OVERRIDES) lets
// the environment variable `envName` replace. A release build ignores the
// environment.
QString buildSetting(const char *builtIn, const char *envName);

}  // namespace quorvel
