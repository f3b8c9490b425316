#include "json_limits.h"

#include <cmath>
#include <set>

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

int textLimitFor(const std::string &key, const ApiLimits &limits)
{
    static const std::set<std::string> names = {
        "first_name", "last_name", "product_name", "category_name", "name", "label", "user", "vendor",
        "measurement_unit", "organization_name", "user_name", "device_id", "device_name", "device_type",
        "state", "country", "variant_name", "table_narrative", "product_type", "food_type", "payment_mode"};
    static const std::set<std::string> urls = {"logo", "app_icon", "table_image", "receipt_image", "url", "image_url",
                                               "profile_picture", "image"};
    if (key == "notes") return limits.maxNotesLength;
    if (names.count(key)) return limits.maxNameLength;
    if (urls.count(key)) return limits.maxUrlLength;
    return limits.maxTextLength;
}

// The depth is bounded by the check on the raw text, so the recursion is too.
std::optional<std::pair<std::string, QString>> walk(const Json &v, const std::string &key, const ApiLimits &limits)
{
    if (v.is_string()) {
        const int limit = textLimitFor(key, limits);
        // Characters as the client counts them (UTF-16 units); bytes bound it first.
        const std::string &s = v.get_ref<const std::string &>();
        if (qsizetype(s.size()) > limit && QString::fromStdString(s).size() > limit)
            return std::pair{key, QStringLiteral("Ensure this field has no more than %1 characters.").arg(limit)};
        return std::nullopt;
    }
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        return std::pair{key, QStringLiteral("A valid number is required.")};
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

std::optional<std::pair<std::string, QString>> jsonLimitViolation(const Json &body, const ApiLimits &limits)
{
    return walk(body, "non_field_errors", limits);
}

}  // namespace quorvel::backend
