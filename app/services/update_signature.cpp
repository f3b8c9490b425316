#include "app/services/update_signature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace quorvel {

QByteArray UpdateSignature::manifest(const QString &version, const QByteArray &sha256)
{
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
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!form.match(hex.trimmed()).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(hex.trimmed().toLatin1());
}

bool UpdateSignature::verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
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
    if (publicKey.size() != 32)
        return fail(QStringLiteral("no update signing key is configured"));
    const auto digest = fileSha256(path);
    if (!digest)
        return fail(QStringLiteral("cannot read ") + path);
    if (!verify(manifest(version, *digest), signature, publicKey))
        return fail(QStringLiteral("signature does not match version ") + version);
    return true;
}

}  // namespace quorvel
