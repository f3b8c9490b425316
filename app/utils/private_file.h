#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// Writes `data` to `path` atomically (a temporary file renamed over the old
// one) with mode 0600, creating the folder with mode 0700 when needed.
// Returns false and leaves the old file untouched on any failure.
bool writePrivateFile(const QString &path, const QByteArray &data, QString *errorText = nullptr);

}  // namespace quorvel
