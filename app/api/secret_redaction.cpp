/*
 * Masks secret values in a body before it is shown. The body is decoded and walked recursively,
 * then written out again as compact JSON; if that throws at any point, a regular expression masks
 * quoted values in the raw text instead. The key list and the expression name the same keys and
 * have to be changed together.
 */
#include "app/api/secret_redaction.h"

#include "app/utils/json_decode.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

bool isSecretKey(const std::string &key)
{
    static const char *const kKeys[] = {"token", "auth_token", "access_token", "refresh_token", "nonce",
                                        "otp", "otp_code", "code", "password"};
    for (const char *k : kKeys) {
        if (key == k)
            return true;
    }
    return false;
}

void redact(Json &value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A null stays visible, and a secret holding an object or list is replaced whole.
            if (isSecretKey(it.key()) && !it.value().is_null())
                it.value() = "***";
            else
                redact(it.value());
        }
    } else if (value.is_array()) {
        for (Json &element : value)
            redact(element);
    }
}

}  // namespace

QString redactSecrets(const QByteArray &body)
{
    try {
        Json json = decodeJson(body);
        redact(json);
        // Invalid UTF-8 is replaced here, since the default handling would throw.
        return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
    } catch (...) {
        // Group 1 keeps the key, colon and spacing. The value part steps over escaped quotes, so
        // "otp": "1\"2" becomes "otp": "***".
        static const QRegularExpression re(QStringLiteral(
            R"re(("(?:token|auth_token|access_token|refresh_token|nonce|otp|otp_code|code|password)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
        QString text = QString::fromUtf8(body);
        text.replace(re, QStringLiteral("\\1\"***\""));
        return text;
    }
}

}  // namespace quorvel
