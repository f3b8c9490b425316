// Users, staff and the organization record.
#include "backend_api.h"

#include <limits>

#include <QRegularExpression>

namespace quorvel::backend {

namespace {

// Accepts exactly ten ASCII digits, so a number with a country prefix, spaces or dashes is
// refused. The caller trims the text first. The expression is static and is therefore compiled
// once.
bool isPhone(const QString &phone)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{10}$"));
    return re.match(phone).hasMatch();
}

// Ready-made refusals that the routes below return by copy. A record outside the caller's
// organization gets the 404 one, not the 403.
const ApiReply kOwnerOnly = ApiReply::detail(403, "You do not have permission to perform this action.");
const ApiReply kNotFound = ApiReply::detail(404, "Not found.");
const ApiReply kMethod = ApiReply::detail(405, "Method not allowed.");

// True for a decimal number above zero that fits in 64 bits: "17" passes, while "0", "-3", "abc"
// and an overflowing number fail.
bool isId(const QString &s)
{
    bool ok = false;
    // The conversion has to stand left of && because it sets ok, which is read afterwards.
    return s.toLongLong(&ok) > 0 && ok;
}

// Checks that each present key holds text (or null where allowed); returns
// the offending key.
std::optional<std::string> badTextKey(const Json &body, std::initializer_list<const char *> keys, bool nullAllowed)
{
    // Keys are tried in the order given, so the first bad one is reported. An absent key is no
    // error here; callers that require a value test for it themselves.
    for (const char *k : keys) {
        if (!body.contains(k)) continue;
        const Json &v = body[k];
        // An allowed null passes, so the callers must turn it into a stored value later.
        if (v.is_string() || (nullAllowed && v.is_null())) continue;
        return std::string(k);
    }
    return std::nullopt;
}

}  // namespace

// The public view of a user record. The organization and the creation time stay out of it. A
// record without is_active counts as active, and one without a picture shows empty text; the other
// members must exist.
Json BackendApi::memberJson(const Json &user) const
{
    return Json{{"id", user["id"]}, {"first_name", user["first_name"]}, {"last_name", user["last_name"]},
                {"phone_number", user["phone_number"]}, {"role", user["role"]}, {"is_active", user.value("is_active", true)},
                {"profile_picture", user.value("profile_picture", "")}};
}

// Runs in stages: "me" and "update_me" serve any caller, then the owner check guards the rest,
// which is the staff list, creation and the calls on one user. seg must hold at least one part,
// because seg[1] is read once a size of one has been handled.
ApiReply BackendApi::usersRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const QString &m = req.method;
    const QString users = QStringLiteral("users");
    // The two word routes are tested before the id check further down, which would answer 404 to
    // "me".
    if (seg.size() == 2 && seg[1] == QLatin1String("me")) {
        if (m != QLatin1String("GET")) return kMethod;
        return ApiReply::json(200, memberJson(caller.user));
    }
    if (seg.size() == 2 && seg[1] == QLatin1String("update_me")) {
        if (m != QLatin1String("PUT") && m != QLatin1String("PATCH")) return kMethod;
        if (auto bad = badTextKey(req.json, {"first_name", "last_name", "profile_picture"}, true))
            return ApiReply::fieldError(bad->c_str(), QStringLiteral("Not a valid string."));
        // Starts from the caller's own record, so keys that are not sent keep their value for PUT
        // as well as PATCH. A null is stored as empty text. Role and phone number in the body are
        // ignored.
        Json user = caller.user;
        for (const char *k : {"first_name", "last_name", "profile_picture"})
            if (req.json.contains(k)) user[k] = req.json[k].is_null() ? "" : req.json[k];
        m_store->put(users, user);
        return ApiReply::json(200, memberJson(user));
    }
    // Everything after this line acts on other people's accounts or the staff list, so it is for
    // the owner alone.
    if (!caller.isOwner()) return kOwnerOnly;
    const qint64 orgId = caller.orgId();
    if (seg.size() == 1) {
        if (m == QLatin1String("GET")) {
            Json results = Json::array();
            // Customers live in the same collection as staff, so they have to be filtered out by
            // role.
            for (const Json &u : m_store->list(users, [&](const Json &u) { return u["organization"] == orgId && u["role"] != "customer"; }))
                results.push_back(memberJson(u));
            // The reply has the shape of a paged list, but the whole result is sent at once, hence
            // next and previous are null.
            return ApiReply::json(200, Json{{"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}});
        }
        if (m != QLatin1String("POST")) return kMethod;
        const Json &b = req.json;
        if (auto bad = badTextKey(b, {"phone_number", "first_name", "last_name", "role", "profile_picture"}, true))
            return ApiReply::fieldError(bad->c_str(), QStringLiteral("Not a valid string."));
        const QString phone = textOf(b, "phone_number").trimmed();
        if (!isPhone(phone)) return ApiReply::fieldError("phone_number", QStringLiteral("Enter a valid 10-digit phone number."));
        if (textOf(b, "first_name").trimmed().isEmpty())
            return ApiReply::fieldError("first_name", QStringLiteral("This field may not be blank."));
        // A role that is left out means "admin", which is also the only one accepted. An owner can
        // therefore not be created through this route.
        const QString role = textOf(b, "role", QStringLiteral("admin"));
        if (role != QLatin1String("admin")) return ApiReply::fieldError("role", QStringLiteral("Staff members can only be given the role \"admin\"."));
        // Uniqueness is per organization, and the filter does not look at the role, so a
        // customer's number also blocks a new staff member. The same number in another
        // organization does not.
        if (!m_store->list(users, [&](const Json &u) { return u["organization"] == orgId && textOf(u, "phone_number") == phone; }).empty())
            return ApiReply::fieldError("phone_number", QStringLiteral("user with this phone number already exists."));
        // The record is built only after every check has passed. Names are trimmed, and the new
        // member starts active.
        Json user = {{"id", m_store->nextId(users)}, {"organization", orgId}, {"phone_number", str(phone)},
                     {"first_name", str(textOf(b, "first_name").trimmed())}, {"last_name", str(textOf(b, "last_name").trimmed())},
                     {"role", "admin"}, {"is_active", true}, {"profile_picture", str(textOf(b, "profile_picture"))},
                     {"created_on", str(nowText())}};
        m_store->put(users, user);
        return ApiReply::json(201, memberJson(user));
    }
    if (!isId(seg[1])) return kNotFound;
    auto target = m_store->get(users, seg[1].toLongLong());
    // A missing user, one of another organization and a customer all get the same 404, so the
    // reply does not tell them apart.
    if (!target || (*target)["organization"] != orgId || (*target)["role"] == "customer") return kNotFound;
    Json user = *target;
    // Compared by id. It stops owners from deactivating or deleting themselves; activating oneself
    // is allowed.
    const bool self = user["id"] == caller.user["id"];
    if (seg.size() == 3 && (seg[2] == QLatin1String("activate") || seg[2] == QLatin1String("deactivate"))) {
        if (m != QLatin1String("POST")) return kMethod;
        const bool activate = seg[2] == QLatin1String("activate");
        if (self && !activate) return ApiReply::message(400, QStringLiteral("You cannot deactivate your own account."));
        user["is_active"] = activate;
        m_store->put(users, user);
        return ApiReply::json(200, Json{{"message", activate ? "User activated successfully" : "User deactivated successfully"},
                                        {"is_active", activate}});
    }
    // A third path part other than the two handled above is unknown, and so is any longer path.
    if (seg.size() != 2) return kNotFound;
    if (m == QLatin1String("GET")) return ApiReply::json(200, memberJson(user));
    if (m == QLatin1String("DELETE")) {
        if (self) return ApiReply::message(400, QStringLiteral("You cannot delete your own account."));
        m_store->remove(users, user["id"].get<qint64>());
        // Tokens point to their user by id. They are removed along with the account so that none
        // is left naming a user who is gone.
        for (const Json &t : m_store->list(QStringLiteral("tokens"), [&](const Json &t) { return t["user"] == user["id"]; }))
            m_store->remove(QStringLiteral("tokens"), t["id"].get<qint64>());
        return ApiReply::empty(204);
    }
    if (m != QLatin1String("PUT") && m != QLatin1String("PATCH")) return kMethod;
    const Json &b = req.json;
    // A phone number is neither checked nor copied here, so one sent in the body has no effect.
    if (auto bad = badTextKey(b, {"first_name", "last_name", "role", "profile_picture"}, true))
        return ApiReply::fieldError(bad->c_str(), QStringLiteral("Not a valid string."));
    if (b.contains("first_name") && textOf(b, "first_name").trimmed().isEmpty())
        return ApiReply::fieldError("first_name", QStringLiteral("This field may not be blank."));
    // Sending back the role the record already has is accepted, so a client may return the whole
    // member unchanged. A null counts as not sent. An owner sending "owner" for themselves passes,
    // but "admin" is refused.
    if (b.contains("role") && !b["role"].is_null() && b["role"] != user["role"]) {
        if (user["role"] == "owner") return ApiReply::fieldError("role", QStringLiteral("The owner's role cannot be changed."));
        if (b["role"] != "admin") return ApiReply::fieldError("role", QStringLiteral("Staff members can only be given the role \"admin\"."));
    }
    // Only keys that are present are changed; null clears the text.
    for (const char *k : {"first_name", "last_name", "profile_picture"})
        if (b.contains(k)) user[k] = b[k].is_null() ? Json("") : Json(str(textOf(b, k).trimmed()));
    m_store->put(users, user);
    return ApiReply::json(200, memberJson(user));
}

// Copies a fixed list of keys, so other members of the record are not served. A key the record
// lacks appears as null, which means the reply has the same keys for every organization.
Json BackendApi::organizationJson(const Json &org) const
{
    Json out = Json::object();
    for (const char *k : {"id", "organization_name", "tagline", "slug", "description", "logo", "app_icon", "address", "state",
                          "country", "pincode", "gst_number", "pan_number", "max_traffic", "config"})
        out[k] = org.value(k, Json(nullptr));
    return out;
}

// Any caller may read the organization, but only the owner may change it. An update is checked in
// full first, then applied to copies and stored with a single put, so a refused request leaves the
// record as it was.
ApiReply BackendApi::organizationRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    if (seg.size() == 1) {
        if (req.method != QLatin1String("GET")) return kMethod;
        return ApiReply::json(200, organizationJson(caller.org));
    }
    if (seg.size() != 2 || seg[1] != QLatin1String("update_organization")) return kNotFound;
    if (req.method != QLatin1String("PUT") && req.method != QLatin1String("PATCH")) return kMethod;
    if (!caller.isOwner()) return kOwnerOnly;
    const Json &b = req.json;
    if (auto bad = badTextKey(b, {"organization_name", "tagline", "logo", "app_icon", "address", "state", "country", "pincode",
                                  "gst_number", "pan_number", "description"}, true))
        return ApiReply::fieldError(bad->c_str(), QStringLiteral("Not a valid string."));
    if (b.contains("organization_name") && textOf(b, "organization_name").trimmed().isEmpty())
        return ApiReply::fieldError("organization_name", QStringLiteral("This field may not be blank."));
    // Six digits, the first not zero: 560001 passes and 056001 does not.
    static const QRegularExpression pincode(QStringLiteral("^[1-9][0-9]{5}$"));
    // Fifteen characters, capitals only: 2 digits, 5 letters, 4 digits, a letter, one of 1-9 or
    // A-Z, a Z and a final digit or letter. Characters 3 to 12 have the shape of the PAN below.
    // Only the shape is tested; the last character is not checked against the rest.
    static const QRegularExpression gst(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    static const QRegularExpression pan(QStringLiteral("^[A-Z]{5}[0-9]{4}[A-Z]$"));
    // Empty text passes for all three numbers, so that a stored one can be cleared.
    const QString pin = textOf(b, "pincode").trimmed();
    if (!pin.isEmpty() && !pincode.match(pin).hasMatch()) return ApiReply::fieldError("pincode", QStringLiteral("Enter a valid 6-digit pincode."));
    const QString gstText = textOf(b, "gst_number").trimmed();
    if (!gstText.isEmpty() && !gst.match(gstText).hasMatch()) return ApiReply::fieldError("gst_number", QStringLiteral("Enter a valid GST number."));
    const QString panText = textOf(b, "pan_number").trimmed();
    if (!panText.isEmpty() && !pan.match(panText).hasMatch()) return ApiReply::fieldError("pan_number", QStringLiteral("Enter a valid PAN number."));
    // The upper bound is the largest 64-bit value, so the number can be stored as qint64 below.
    // Null passes and becomes 0.
    if (b.contains("max_traffic") && !b["max_traffic"].is_null() && !wholeNumberIn(b["max_traffic"], 0, std::numeric_limits<qint64>::max()))
        return ApiReply::fieldError("max_traffic", QStringLiteral("A valid integer is required."));
    // Without a config in the request, the stored one is carried on, and only its tax numbers are
    // refreshed at the end.
    Json config = caller.org["config"];
    if (b.contains("config") && !b["config"].is_null()) {
        const Json &c = b["config"];
        if (!c.is_object()) return ApiReply::fieldError("config", QStringLiteral("Expected a dictionary of items."));
        // The values sign-in reads strictly must keep their types.
        for (const char *k : {"tax_included", "is_cashback_enabled"})
            if (c.contains(k) && !c[k].is_null() && !c[k].is_boolean())
                return ApiReply::fieldError("config", QStringLiteral("%1 must be true or false.").arg(QLatin1String(k)));
        for (const char *k : {"wallet_cashback_max_limit", "wallet_cashback_percentage", "wallet_cashback_min_order_value"}) {
            if (!c.contains(k) || c[k].is_null()) continue;
            // The percentage is capped at 100 and the two money values at the configured largest
            // amount: a percentage of 100 passes, 100.5 is refused.
            const double top = std::string(k) == "wallet_cashback_percentage" ? 100.0 : m_limits.maxAmount;
            // Written as !(x >= 0) so that a NaN, for which every comparison is false, is refused
            // too.
            if (!c[k].is_number() || !(c[k].get<double>() >= 0) || c[k].get<double>() > top)
                return ApiReply::fieldError("config", QStringLiteral("%1 must be a number from 0 to %2.").arg(QLatin1String(k)).arg(top, 0, 'f', 0));
        }
        for (const char *k : {"owner_table_narrative", "gst_number", "pan_number", "bill_footer", "app_primary_color", "upi_id"})
            if (c.contains(k) && !c[k].is_null() && !c[k].is_string())
                return ApiReply::fieldError("config", QStringLiteral("%1 must be text.").arg(QLatin1String(k)));
        // Read before the next line replaces the whole configuration, because the old value is
        // needed as the fallback. "Counter" serves when there was none.
        const Json narrative = config.value("owner_table_narrative", Json("Counter"));
        // A sent configuration replaces the stored one instead of being merged, so a key the
        // client leaves out is dropped. The table narrative is the exception: when it is missing,
        // not text or empty, the previous one is put back.
        config = c;
        if (!config.contains("owner_table_narrative") || !config["owner_table_narrative"].is_string()
            || config["owner_table_narrative"].get<std::string>().empty())
            config["owner_table_narrative"] = narrative;
    }

    Json org = caller.org;
    for (const char *k : {"organization_name", "tagline", "address", "state", "country", "pincode", "gst_number", "pan_number", "description"})
        if (b.contains(k)) org[k] = b[k].is_null() ? Json("") : Json(str(textOf(b, k).trimmed()));
    // Unlike the text fields above, an empty or null picture is stored as null, not as "". Other
    // text is kept exactly as sent.
    for (const char *k : {"logo", "app_icon"})
        if (b.contains(k)) org[k] = (b[k].is_null() || textOf(b, k).isEmpty()) ? Json(nullptr) : b[k];
    if (b.contains("max_traffic")) org["max_traffic"] = b["max_traffic"].is_null() ? Json(0) : Json(*wholeNumber(b["max_traffic"]));
    // The configuration carries the tax numbers the bills print.
    config["gst_number"] = textOf(org, "gst_number").isEmpty() ? Json(nullptr) : org["gst_number"];
    // Both numbers are read from org after the request has been applied to it, so this must stay
    // below the loop that copies the fields. Tax numbers sent inside config are overwritten here;
    // an empty one becomes null.
    config["pan_number"] = textOf(org, "pan_number").isEmpty() ? Json(nullptr) : org["pan_number"];
    org["config"] = config;
    m_store->put(QStringLiteral("organizations"), org);
    return ApiReply::json(200, organizationJson(org));
}

}  // namespace quorvel::backend
