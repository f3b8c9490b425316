#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace quorvel {

// Writes `data` to `path` whole or not at all: the bytes go to a temporary
// file in the same folder, which is flushed to the disk and then renamed over
// the old file. On any failure (a full disk, a read-only or unwritable
// folder) the old file is left untouched, the temporary file is removed and
// false is returned with `errorText` set to the reason in words a user can
// act on ("the disk is full"). `permissions`, when given, are set on the
// temporary file before any byte is written.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *errorText = nullptr,
                         QFileDevice::Permissions permissions = {});

// writeFileAtomically() with mode 0600, creating the folder with mode 0700
// when needed.
bool writePrivateFile(const QString &path, const QByteArray &data, QString *errorText = nullptr);

// The reason for a failed file operation whose errno was `error`, in words
// for the user; `fallback` when the error says nothing more useful.
QString fileFailureReason(int error, const QString &fallback);

}  // namespace quorvel
