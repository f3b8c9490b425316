#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// A request or answer body made safe for the debug console: the values of
// session tokens, one-time codes and nonces are replaced by "***". Works on
// JSON (at any depth) and, as a fallback, on text that merely looks like it.
QString redactSecrets(const QByteArray &body);

}  // namespace quorvel
