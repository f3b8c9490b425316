#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel {

// Update packages are trusted only with a detached Ed25519 signature over a
// small manifest that names the version and the package's SHA-256:
//
//   quorvel-update-v1\n<version>\n<sha256 of the file, lower-case hex>\n
//
// so a validly signed package of one version cannot be passed off as another.
class UpdateSignature {
public:
    UpdateSignature() = delete;

    static QByteArray manifest(const QString &version, const QByteArray &sha256);

    // The SHA-256 of a file, read in blocks; none when it cannot be read.
    static std::optional<QByteArray> fileSha256(const QString &path);

    // A 32-byte raw public key from its hex text; none when malformed.
    static std::optional<QByteArray> publicKeyFromHex(const QString &hex);

    // True when `signature` (64 raw bytes) is `publicKey`'s signature of the
    // manifest for `version` and the file at `path`.
    static bool verifyFile(const QString &path, const QString &version, const QByteArray &signature,
                           const QByteArray &publicKey, QString *error = nullptr);

    // Raw Ed25519 check of `message` (for the file check and for tests).
    // When OpenSSL cannot be loaded the answer is false and `error` says so.
    static bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey,
                       QString *error = nullptr);
};

}  // namespace quorvel
