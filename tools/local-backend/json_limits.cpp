#include "json_limits.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace quorvel::backend {

int jsonDepth(const QByteArray &text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

namespace {

// The kinds of fields (which key is a name, an address, ...) are the
// application's own (FieldLimits); the lengths are this server's settings.
int textLimitFor(const std::string &key, const ApiLimits &limits)
{
    switch (FieldLimits::kindOf(key)) {
    case FieldLimits::Kind::Notes: return limits.maxNotesLength;
    case FieldLimits::Kind::Vendor: return limits.maxVendorLength;
    case FieldLimits::Kind::OrganizationName: return limits.maxOrganizationNameLength;
    case FieldLimits::Kind::Name: return limits.maxNameLength;
    case FieldLimits::Kind::Url: return limits.maxUrlLength;
    case FieldLimits::Kind::Text: break;
    }
    return limits.maxTextLength;
}

// The field a key stands for, as a person reads it: "first_name" -> "First
// name"; a few keys by the name their form gives them.
QString fieldName(const std::string &key)
{
    static const std::map<std::string, QString> known = {
        {"label", QStringLiteral("Portion name")}, {"name", QStringLiteral("Name")}, {"user", QStringLiteral("Guest name")},
        {"bill_footer", QStringLiteral("Bill footer")}, {"upi_id", QStringLiteral("UPI ID")}, {"gst_number", QStringLiteral("GST number")},
        {"pan_number", QStringLiteral("PAN number")}};
    if (auto it = known.find(key); it != known.end()) return it->second;
    QString text = QString::fromStdString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// A message that starts with the field it is about (none for the body as a whole).
QString named(const std::string &key, const QString &message)
{
    return key == "non_field_errors" ? message : fieldName(key) + QStringLiteral(": ") + message;
}

// The depth is bounded by the check on the raw text, so the recursion is too.
std::optional<std::pair<std::string, QString>> walk(const Json &v, const std::string &key, const ApiLimits &limits)
{
    if (v.is_string()) {
        const int limit = textLimitFor(key, limits);
        // Characters as the client counts them (UTF-16 units); bytes bound it first.
        const std::string &s = v.get_ref<const std::string &>();
        if (qsizetype(s.size()) > limit && QString::fromStdString(s).size() > limit)
            return std::pair{key, named(key, QStringLiteral("Ensure this field has no more than %1 characters.").arg(limit))};
        return std::nullopt;
    }
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        return std::pair{key, named(key, QStringLiteral("A valid number is required."))};
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (auto bad = walk(it.value(), it.key(), limits)) return bad;
    } else if (v.is_array()) {
        for (const Json &e : v)
            if (auto bad = walk(e, key, limits)) return bad;
    }
    return std::nullopt;
}

}  // namespace

std::optional<qint64> wholeNumber(const Json &v)
{
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    return std::nullopt;
}

std::optional<qint64> wholeNumberIn(const Json &v, qint64 lo, qint64 hi)
{
    const std::optional<qint64> n = wholeNumber(v);
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return n;
}

std::optional<std::pair<std::string, QString>> jsonLimitViolation(const Json &body, const ApiLimits &limits)
{
    return walk(body, "non_field_errors", limits);
}

}  // namespace quorvel::backend
