/*
 * Checks a package against a detached Ed25519 signature. verifyFile hashes the file, builds the
 * manifest from the version and the digest, and has verify check the signature over that short
 * text, not over the file's own bytes. The OpenSSL functions are looked up at run time, so a
 * missing library ends in a false result with an error text.
 */
#include "app/services/update_signature.h"

#include "engine/lazy_library.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace quorvel {

QByteArray UpdateSignature::manifest(const QString &version, const QByteArray &sha256)
{
    // The signer has to produce exactly these bytes, the last line break included. Version 1.4.0
    // gives 18 bytes for the first line, 6 for the second and 65 for the third, 89 in all.
    return QByteArrayLiteral("quorvel-update-v1\n") + version.toUtf8() + '\n' + sha256.toHex() + '\n';
}

std::optional<QByteArray> UpdateSignature::fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

std::optional<QByteArray> UpdateSignature::publicKeyFromHex(const QString &hex)
{
    // The form is checked first because fromHex skips characters that are not hex digits instead
    // of failing. 64 digits give the 32 bytes that verify asks for.
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!form.match(hex.trimmed()).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(hex.trimmed().toLatin1());
}

namespace {

// OpenSSL is needed only to check a downloaded update, a few times in the
// life of the process at most: it is loaded then, not with the application,
// where loading it was more than half of the work of loading app.so before
// the first window.
LazyLibrary &cryptoLibrary()
{
    static LazyLibrary library(QStringLiteral("crypto"), 3);
    return library;
}

// The OpenSSL functions the check calls; all null when OpenSSL cannot be
// loaded.
struct Ed25519Functions {
    // decltype takes each pointer type from the OpenSSL headers without using the function itself,
    // so these lines need no link to the library.
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;

    static std::optional<Ed25519Functions> load(QString *error)
    {
        LazyLibrary &crypto = cryptoLibrary();
        Ed25519Functions f;
        f.newRawPublicKey = QUORVEL_LAZY_FUNCTION(crypto, EVP_PKEY_new_raw_public_key);
        f.freeKey = QUORVEL_LAZY_FUNCTION(crypto, EVP_PKEY_free);
        f.newContext = QUORVEL_LAZY_FUNCTION(crypto, EVP_MD_CTX_new);
        f.freeContext = QUORVEL_LAZY_FUNCTION(crypto, EVP_MD_CTX_free);
        f.verifyInit = QUORVEL_LAZY_FUNCTION(crypto, EVP_DigestVerifyInit);
        f.verify = QUORVEL_LAZY_FUNCTION(crypto, EVP_DigestVerify);
        // All or nothing: a single function that is not found makes load return nothing, so verify
        // does not call through a null pointer.
        if (f.newRawPublicKey && f.freeKey && f.newContext && f.freeContext && f.verifyInit && f.verify)
            return f;
        if (error)
            *error = QStringLiteral("the signature cannot be checked: OpenSSL could not be loaded (%1)").arg(crypto.errorString());
        return std::nullopt;
    }
};

}  // namespace

bool UpdateSignature::verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey,
                             QString *error)
{
    // A wrong size is refused before OpenSSL is loaded. The error text is left alone, and
    // verifyFile relies on that to tell a mismatch from a missing library.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    const std::optional<Ed25519Functions> f = Ed25519Functions::load(error);
    if (!f)
        return false;
    // The deleters are the looked-up functions as well. ctx is declared after key and is therefore
    // freed before it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        f->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
                           static_cast<size_t>(publicKey.size())),
        f->freeKey);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(f->newContext(), f->freeContext);
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL refuses a separate
    // digest for it. For the same reason the message goes through the one-shot EVP_DigestVerify.
    if (!ctx || f->verifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a valid signature. Other failures can be negative, which a plain conversion to
    // bool would turn into true.
    return f->verify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                     static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                     static_cast<size_t>(message.size()))
        == 1;
}

bool UpdateSignature::verifyFile(const QString &path, const QString &version, const QByteArray &signature,
                                 const QByteArray &publicKey, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // verify would refuse such a key too, but testing it here gives a message of its own and saves
    // hashing a large file.
    if (publicKey.size() != 32)
        return fail(QStringLiteral("no update signing key is configured"));
    const auto digest = fileSha256(path);
    if (!digest)
        return fail(QStringLiteral("cannot read ") + path);
    QString unavailable;
    // Only a failed load of OpenSSL fills this text. When it is empty the signature itself was
    // refused, which includes one of the wrong length.
    if (!verify(manifest(version, *digest), signature, publicKey, &unavailable))
        return fail(unavailable.isEmpty() ? QStringLiteral("signature does not match version ") + version : unavailable);
    return true;
}

}  // namespace quorvel
