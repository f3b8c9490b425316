#pragma once

#include <QString>

namespace quorvel::log {

// One line per event on the debug console, with the product's markers.
// Never pass tokens, one-time codes or nonces in a message.
void error(const QString &message);    // "❌ "
void debug(const QString &message);    // "🔍 Debug: "
void warning(const QString &message);  // "⚠️ "
// A line with its own prefix (for services that name themselves instead).
void plain(const QString &message);

}  // namespace quorvel::log
