/*
 * Answers one REST request at a time by running its handler inside a store transaction and turning
 * every outcome, exceptions included, into a reply. Requests under "organizations" run without a
 * token, while the other areas first need authenticate() to resolve the token to an active user
 * and that user's organization. Sign-in passes through three steps that share the in-memory nonces
 * and phone guards: sendOtp hands out a nonce with a code, verifyOtp trades them for a login
 * nonce, and login or onboard trades that for a token. The token's hash, the users and the
 * organizations live in the store, so a failed commit must also put the in-memory sign-in state
 * back.
 */
#include "backend_api.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace quorvel::backend {

namespace {

// Gives two hex characters per byte, so 16 bytes become 32 characters. The count must be a
// multiple of 4, because the buffer starts uninitialized and is filled in whole 32-bit words: with
// 18, the last two bytes would never be written.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

bool isPhone(const QString &phone)
{
    // Exactly ten ASCII digits, with no country code, spaces or dashes. The pattern is static so
    // that it is built once and not for each request.
    static const QRegularExpression re(QStringLiteral("^[0-9]{10}$"));
    return re.match(phone).hasMatch();
}

// The text after "Token " in the Authorization header, else empty.
QString tokenOf(const ApiRequest &req)
{
    const QByteArray h = req.header("Authorization").trimmed();
    // The scheme is matched with its exact case. A header holding only "Token " has already been
    // trimmed to "Token", so it fails here and counts as no token.
    if (!h.startsWith("Token ")) return {};
    return QString::fromLatin1(h.mid(6).trimmed());
}

// Stores an absent text as JSON null instead of "", for fields where readers tell the two apart.
Json textOrNull(const QString &s) { return s.isEmpty() ? Json(nullptr) : Json(str(s)); }

// Tokens are kept only as their SHA-256, never in the clear.
std::string tokenHash(const QString &token)
{
    // Must stay the same for issuing, checking and logging out, which all find a token by
    // comparing this lowercase hex text. Changing it would orphan every stored token.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

// The store is borrowed and not deleted here, so it must outlive this object.
BackendApi::BackendApi(RecordStore *store, QString mediaDir, QString publicUrl)
    : m_store(store), m_mediaDir(std::move(mediaDir)), m_publicUrl(std::move(publicUrl))
{
    if (!m_publicUrl.endsWith(QLatin1Char('/'))) m_publicUrl += QLatin1Char('/');
}

ApiReply BackendApi::handle(const ApiRequest &req)
{
    // Paths must end in a slash and hold no empty segment. The split further down skips empty
    // parts, so without this check "users//5/" would reach the same route as "users/5/".
    if (!req.path.endsWith(QLatin1Char('/')) || req.path.contains(QLatin1String("//")))
        return ApiReply::detail(404, "Not found.");
    // The body checks run before the transaction opens and before the token is looked at, so a
    // handler only sees JSON that was parsed and is within the limits.
    if (req.jsonTooDeep)
        return ApiReply::detail(400, qPrintable(QStringLiteral("JSON nested deeper than %1 levels.").arg(m_limits.maxJsonDepth)));
    if (req.jsonInvalid) return ApiReply::detail(400, "JSON parse error - the request body could not be read.");
    if (auto bad = jsonLimitViolation(req.json, m_limits)) return ApiReply::fieldError(bad->first.c_str(), bad->second);
    const QStringList seg = req.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (seg.isEmpty()) return ApiReply::detail(404, "Not found.");
    // Handlers look up fields by name, so a bare list or number is refused here. A null body
    // passes, since some requests carry none, and so do multipart requests, whose content is in
    // parts.
    if ((req.method == QLatin1String("POST") || req.method == QLatin1String("PUT") || req.method == QLatin1String("PATCH"))
        && req.parts.empty() && !req.json.is_null() && !req.json.is_object())
        return ApiReply::detail(400, "Invalid data. Expected a dictionary.");

    // What the sign-in routes keep in memory only, put back with the store
    // when their change cannot be stored.
    const bool signIn = seg[0] == QLatin1String("organizations");
    std::optional<SignInState> signInBefore;
    // The copy has to be taken before the handler runs, because the handlers change these maps
    // directly. Other areas don't touch them and skip the cost of copying.
    if (signIn) signInBefore = SignInState{m_nonces, m_phoneGuards, m_codeRequests};

    m_store->begin();
    ApiReply reply;
    try {
        // This branch comes before authentication because callers here have no token yet. A path
        // with any other number of segments falls through to the token check, and with a good
        // token ends as 404.
        if (seg[0] == QLatin1String("organizations") && seg.size() == 2) {
            if (req.method != QLatin1String("POST")) {
                reply = ApiReply::detail(405, "Method not allowed.");
            } else if (seg[1] == QLatin1String("send_otp")) {
                reply = sendOtp(req);
            } else if (seg[1] == QLatin1String("verify_otp")) {
                reply = verifyOtp(req);
            } else if (seg[1] == QLatin1String("login")) {
                reply = login(req);
            } else if (seg[1] == QLatin1String("onboard")) {
                reply = onboard(req);
            } else if (seg[1] == QLatin1String("logout")) {
                reply = logout(req);
            } else {
                reply = ApiReply::detail(404, "Not found.");
            }
        } else if (const std::optional<Caller> caller = authenticate(req); !caller) {
            // authenticate() gives the same empty result for each kind of failure, so the header
            // is read again to tell a missing token from one that was refused.
            reply = tokenOf(req).isEmpty() ? ApiReply::detail(401, "Authentication credentials were not provided.")
                                           : ApiReply::detail(401, "Invalid token.");
        } else {
            // Only the area is chosen here. The handlers get all the segments and deal with ids,
            // sub-paths and methods themselves.
            const QString &area = seg[0];
            if (area == QLatin1String("users")) reply = usersRoute(req, *caller, seg);
            else if (area == QLatin1String("organization-crud")) reply = organizationRoute(req, *caller, seg);
            else if (area == QLatin1String("categories")) reply = categoriesRoute(req, *caller, seg);
            else if (area == QLatin1String("products")) reply = productsRoute(req, *caller, seg);
            else if (area == QLatin1String("menu")) reply = menuRoute(req, *caller, seg);
            else if (area == QLatin1String("orders")) reply = ordersRoute(req, *caller, seg);
            else if (area == QLatin1String("customer")) reply = customerRoute(req, *caller, seg);
            else if (area == QLatin1String("tables")) reply = tablesRoute(req, *caller, seg);
            else if (area == QLatin1String("reservations")) reply = reservationsRoute(req, *caller, seg);
            else if (area == QLatin1String("expense") && seg.size() >= 2 && seg[1] == QLatin1String("expenses"))
                reply = expensesRoute(req, *caller, seg);
            else if (area == QLatin1String("expense") && seg.size() >= 2 && seg[1] == QLatin1String("items"))
                reply = expenseItemsRoute(req, *caller, seg);
            else if (area == QLatin1String("upload-image") && seg.size() == 1) {
                reply = req.method == QLatin1String("POST") ? uploadImage(req, *caller) : ApiReply::detail(405, "Method not allowed.");
            } else reply = ApiReply::detail(404, "Not found.");
        }
    } catch (const Json::exception &e) {
        // A value of the wrong type deep in a body: refuse it, never crash.
        reply = ApiReply::detail(400, "Invalid input.");
        // The library's own message goes into a separate field, so "detail" stays a fixed text
        // that clients can rely on.
        reply.body["error_detail"] = e.what();
    } catch (const std::exception &e) {
        // An unexpected failure is printed with its cause, while the client gets only a general
        // 500 answer.
        std::printf("❌ %s %s failed: %s\n", qPrintable(req.method), qPrintable(req.path), e.what());
        reply = ApiReply::detail(500, "Internal server error.");
    }
    // A refused request changes nothing, whatever its handler did before it
    // found the fault (ids it took included).
    if (reply.status >= 400) m_store->abandon();
    // Has to come before commit() so that the owed writes and the change they describe are stored
    // together or not at all.
    if (m_oweWrites && !reply.writes.empty() && reply.status < 400) m_store->owe(reply.writes);
    if (!m_store->commit()) {
        // Nothing of it is kept (the store put its memory copy back), so
        // nothing is acknowledged and no document goes to Cloud Firestore.
        std::printf("❌ %s %s not stored: the change could not be written to disk, answered %d\n", qPrintable(req.method),
                    qPrintable(req.path), kNotStoredStatus);
        std::fflush(stdout);
        // Without this, a login whose token could not be stored would still have used up its
        // nonce, and the retry asked for below would be refused.
        if (signInBefore) {
            m_nonces = std::move(signInBefore->nonces);
            m_phoneGuards = std::move(signInBefore->phoneGuards);
            m_codeRequests = std::move(signInBefore->codeRequests);
        }
        reply = ApiReply::detail(kNotStoredStatus, "The server could not store this change, so nothing was saved. Please try again.");
        reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("5")));
    }
    return reply;
}

// ---------------------------------------------------------------- sign-in

void BackendApi::purgeSignInState()
{
    // Reads the clock once so that all the comparisons below use the same moment. Call this before
    // taking a reference from guardOf(), because the loop over the guards may erase the entry.
    const QDateTime now = m_clock.now();
    for (auto it = m_nonces.begin(); it != m_nonces.end();)
        it = it->second.expires < now ? m_nonces.erase(it) : std::next(it);
    // Times are kept while they are no older than the window: with a window of 600 s, a request
    // made 601 s ago is dropped and one made 600 s ago stays.
    const QDateTime windowStart = now.addSecs(-m_limits.otpWindowSeconds);
    auto prune = [&](std::vector<QDateTime> &times) {
        times.erase(std::remove_if(times.begin(), times.end(), [&](const QDateTime &t) { return t < windowStart; }), times.end());
    };
    prune(m_codeRequests);
    for (auto it = m_phoneGuards.begin(); it != m_phoneGuards.end();) {
        prune(it->second.requests);
        prune(it->second.failures);
        // A guard goes only when it has nothing left to count and no lock still running. Dropping
        // it earlier would lift a lockout before its time.
        const bool idle = it->second.requests.empty() && it->second.failures.empty()
            && (!it->second.lockedUntil.isValid() || it->second.lockedUntil < now);
        it = idle ? m_phoneGuards.erase(it) : std::next(it);
    }
}

// A sign-in is complete: neither the code nor any login nonce it gave serves again.
void BackendApi::endExchange(const Nonce &login)
{
    // Follows the origin to remove the whole family. If code nonce A was verified twice and gave B
    // and C, both have origin A, so signing in with B erases A, B and C. Nonces from other code
    // requests are left alone.
    for (auto it = m_nonces.begin(); it != m_nonces.end();)
        it = (it->second.origin == login.origin || it->first == login.origin) ? m_nonces.erase(it) : std::next(it);
}

BackendApi::PhoneGuard &BackendApi::guardOf(const QString &phone)
{
    // Creates an empty guard for a phone not seen before, so the result is always usable. A
    // std::map reference survives later insertions and ends only when its own entry is erased.
    return m_phoneGuards[phone];
}

ApiReply BackendApi::sendOtp(const ApiRequest &req)
{
    const QString phone = textOf(req.json, "phone_number").trimmed();
    if (!isPhone(phone)) return ApiReply::fieldError("phone_number", QStringLiteral("Invalid phone number"));
    // Old requests must be dropped before they are counted below, otherwise the limits would hold
    // for good and not just for one window.
    purgeSignInState();
    const QDateTime now = m_clock.now();
    PhoneGuard &guard = guardOf(phone);
    const bool locked = guard.lockedUntil.isValid() && guard.lockedUntil > now;
    if (locked || int(guard.requests.size()) >= m_limits.otpSendLimit) {
        // The earliest moment a new code may be asked for.
        const QDateTime free = locked ? guard.lockedUntil : guard.requests.front().addSecs(m_limits.otpWindowSeconds);
        std::printf("⚠️ Code request for %s refused: too many requests\n", qPrintable(phone));
        ApiReply reply = ApiReply::json(429, Json{{"detail", "Too many requests. Please wait before requesting another OTP."}});
        // secsTo() drops fractions, so a wait of under a second would come out as 0 and invite an
        // immediate retry. The floor of 1 prevents that.
        reply.headers.append({"Retry-After", QByteArray::number(std::max<qint64>(1, now.secsTo(free)))});
        return reply;
    }
    if (int(m_codeRequests.size()) >= m_limits.otpSendTotal) {
        // However many phones ask, the codes sent in one window are bounded.
        const QDateTime free = m_codeRequests.front().addSecs(m_limits.otpWindowSeconds);
        std::printf("⚠️ Code request for %s refused: too many requests from all phones\n", qPrintable(phone));
        ApiReply reply = ApiReply::json(429, Json{{"detail", "Too many requests. Please wait before requesting another OTP."}});
        reply.headers.append({"Retry-After", QByteArray::number(std::max<qint64>(1, now.secsTo(free)))});
        return reply;
    }
    // Recorded only once both limits have passed, so refused requests do not lengthen the wait.
    m_codeRequests.push_back(now);
    guard.requests.push_back(now);
    const QString nonce = randomHex(16);
    // Draws from 0 to 999999 and pads to six digits, so 42 becomes "000042". The code is kept and
    // compared as text, which makes the leading zeros count.
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    // Valid for 600 s, with no attempts made and not yet verified. Nonces from earlier requests by
    // the same phone are not replaced and run until their own expiry.
    m_nonces[nonce] = Nonce{phone, code, now.addSecs(600), 0, false, false, {}};
    std::printf("🔑 One-time code for %s: %s\n", qPrintable(phone), qPrintable(code));
    std::fflush(stdout);
    return ApiReply::json(200, Json{{"success", true}, {"message", "OTP sent successfully"}, {"nonce", str(nonce)}});
}

ApiReply BackendApi::verifyOtp(const ApiRequest &req)
{
    const QString phone = textOf(req.json, "phone_number").trimmed();
    const QString code = textOf(req.json, "otp_code").trimmed();
    const QString nonceText = textOf(req.json, "nonce");
    purgeSignInState();
    const QDateTime now = m_clock.now();
    auto it = m_nonces.find(nonceText);
    // One answer covers an unknown, expired or foreign nonce. Login nonces are refused too: they
    // are already verified and carry no code to compare with.
    if (it == m_nonces.end() || it->second.verified || it->second.phone != phone || it->second.expires < now)
        return ApiReply::message(400, QStringLiteral("Invalid or expired nonce"));
    Nonce &n = it->second;
    // Wrong codes count per phone across all its nonces; too many lock it.
    PhoneGuard &guard = guardOf(phone);
    // Checked before the code is compared, so after five wrong codes on a nonce even the right one
    // is refused. The phone's lock applies across nonces, so asking for a new code does not get
    // past it.
    if ((guard.lockedUntil.isValid() && guard.lockedUntil > now) || n.attempts >= 5)
        return ApiReply::message(400, QStringLiteral("Too many attempts"));
    if (code != n.code) {
        ++n.attempts;
        guard.failures.push_back(now);
        if (int(guard.failures.size()) >= m_limits.otpFailLimit) {
            guard.lockedUntil = now.addSecs(m_limits.otpLockoutSeconds);
            // The count starts again from zero after the lockout. Failures left in the list could
            // lock the phone again at the first wrong code.
            guard.failures.clear();
            std::printf("⚠️ Sign-in for %s locked for %d s after too many wrong codes\n", qPrintable(phone), m_limits.otpLockoutSeconds);
        }
        return ApiReply::message(400, QStringLiteral("Invalid OTP"));
    }
    n.codeRight = true;  // kept: the client may verify again with it
    const QString second = randomHex(16);
    // The login nonce has its own 600 s, starting now, and remembers the code nonce as its origin
    // so that endExchange() can find both.
    m_nonces[second] = Nonce{phone, {}, now.addSecs(600), 0, true, false, nonceText};

    Json entries = Json::array();
    // One phone can belong to several organizations, and each match becomes a choice for the
    // client. Inactive members and customers are left out, and a record without "is_active" counts
    // as active. An empty list is still a success, as a new owner has no account yet.
    for (const Json &u : m_store->list(QStringLiteral("users"), [&](const Json &u) {
             return textOf(u, "phone_number") == phone && u.value("is_active", true) && u.value("role", "") != "customer";
         })) {
        const Json org = orgRecord(u.at("organization").get<qint64>());
        // A user whose organization record is gone is skipped, since there is nothing to sign in
        // to.
        if (org.is_null()) continue;
        entries.push_back(Json{{"organization_id", org["id"]}, {"organization_name", org["organization_name"]},
                               {"role", u["role"]}, {"organization_slug", org["slug"]}, {"phone_number", u["phone_number"]}});
    }
    return ApiReply::json(200, Json{{"success", true}, {"message", "OTP verified successfully"}, {"nonce", str(second)}, {"user", entries}});
}

std::optional<BackendApi::Nonce> BackendApi::takeVerifiedNonce(const Json &body, ApiReply *error)
{
    const QString phone = textOf(body, "phone_number").trimmed();
    auto it = m_nonces.find(textOf(body, "nonce"));
    // The phone must match the one the code was sent to, so a login nonce cannot be used with
    // another number.
    if (it == m_nonces.end() || !it->second.verified || it->second.phone != phone || it->second.expires < m_clock.now()) {
        *error = ApiReply::message(400, QStringLiteral("Invalid or expired nonce"));
        return std::nullopt;
    }
    // Returns a copy and, despite the name, leaves the entry in the map. The caller ends the
    // exchange once its own checks pass, and endExchange() goes on reading the copy while it
    // erases the entry.
    Nonce n = it->second;
    return n;
}

QString BackendApi::issueToken(qint64 userId, const Json &body)
{
    // 20 bytes give a 40-character token. The plain text exists only in the reply to this sign-in,
    // because the record below holds just its hash, so a lost token cannot be read back.
    const QString token = randomHex(20);
    Json record = {{"id", m_store->nextId(QStringLiteral("tokens"))}, {"token_sha256", tokenHash(token)}, {"user", userId},
                   {"device_id", str(textOf(body, "device_id"))}, {"device_name", str(textOf(body, "device_name"))},
                   {"device_type", str(textOf(body, "device_type"))}, {"created_on", str(nowText())}};
    m_store->put(QStringLiteral("tokens"), record);
    return token;
}

Json BackendApi::signedInUser(const Json &user) const
{
    // When the organization is gone the reply carries a null organization. Fields read with
    // value() may be missing from a record, while the ones read by name must be there, as
    // createOrganization() writes them.
    const Json org = orgRecord(user.at("organization").get<qint64>());
    Json organization = nullptr;
    if (!org.is_null()) {
        organization = Json{{"id", org["id"]}, {"organization_name", org["organization_name"]},
                            {"description", org.value("description", Json(nullptr))}, {"slug", org["slug"]},
                            {"logo", org.value("logo", Json(nullptr))}, {"app_icon", org.value("app_icon", Json(nullptr))},
                            {"config", org["config"]}};
    }
    return Json{{"id", user["id"]}, {"phone_number", user["phone_number"]}, {"first_name", user["first_name"]},
                {"last_name", user["last_name"]}, {"role", user["role"]}, {"organization", organization}};
}

ApiReply BackendApi::login(const ApiRequest &req)
{
    ApiReply error;
    const std::optional<Nonce> nonce = takeVerifiedNonce(req.json, &error);
    if (!nonce) return error;
    const Json &orgId = req.json.contains("organization_id") ? req.json["organization_id"] : Json(nullptr);
    // Covers a missing id as well, which the line above has turned into null.
    if (!wholeNumber(orgId)) return ApiReply::fieldError("organization_id", QStringLiteral("A valid integer is required."));
    // Inactive accounts are deliberately kept in this search, so that a deactivated member gets a
    // message of their own and not "No account".
    const auto users = m_store->list(QStringLiteral("users"), [&](const Json &u) {
        return textOf(u, "phone_number") == nonce->phone && u["organization"] == orgId && u.value("role", "") != "customer";
    });
    if (users.empty()) return ApiReply::fieldError("organization_id", QStringLiteral("No account for this phone number in that organization."));
    const Json &user = users.front();
    if (!user.value("is_active", true)) return ApiReply::message(400, QStringLiteral("This account has been deactivated."));
    // Comes after all the refusals, so a client that picked a wrong organization can try again
    // with the same nonce.
    endExchange(*nonce);
    const QString token = issueToken(user["id"].get<qint64>(), req.json);
    std::printf("🔍 Debug: %s signed in to organization %lld\n", qPrintable(nonce->phone), orgId.get<qint64>());
    return ApiReply::json(200, Json{{"success", true}, {"message", "Login successful"}, {"token", str(token)}, {"user", signedInUser(user)}});
}

ApiReply BackendApi::onboard(const ApiRequest &req)
{
    const Json &body = req.json;
    const QString name = textOf(body, "organization_name");
    if (name.trimmed().isEmpty()) return ApiReply::fieldError("organization_name", QStringLiteral("This field may not be blank."));
    // The length is measured after trimming, as the trimmed name is what gets stored.
    if (name.trimmed().size() > 100)
        return ApiReply::fieldError("organization_name", QStringLiteral("Ensure this field has no more than 100 characters."));
    ApiReply error;
    const std::optional<Nonce> nonce = takeVerifiedNonce(body, &error);
    if (!nonce) return error;
    // The nonce is used up here, so repeating the request cannot create a second organization from
    // one verification.
    endExchange(*nonce);

    Json details = Json::object();
    // Missing fields become empty text. This list must match the one in createOrganization(), or a
    // field sent by the client would be lost on the way.
    for (const char *key : {"address", "state", "country", "pincode", "gst_number", "pan_number"})
        details[key] = str(textOf(body, key));
    const Json org = createOrganization(name.trimmed(), details);
    const qint64 userId = m_store->nextId(QStringLiteral("users"));
    // The phone comes from the verified nonce, and the role is fixed to owner. Existing accounts
    // are not looked for, so one phone can own several organizations.
    const Json user = {{"id", userId}, {"organization", org["id"]}, {"phone_number", str(nonce->phone)},
                       {"first_name", str(textOf(body, "first_name"))}, {"last_name", str(textOf(body, "last_name"))},
                       {"role", "owner"}, {"is_active", true}, {"profile_picture", ""}, {"created_on", str(nowText())}};
    m_store->put(QStringLiteral("users"), user);
    const QString token = issueToken(userId, body);
    ApiReply reply = ApiReply::json(201, Json{{"success", true}, {"message", "Organization created successfully"},
                                              {"token", str(token)}, {"user", signedInUser(user)}});
    // Read after createOrganization() has stored the counter table, so its document is among the
    // writes.
    reply.writes = tableDocumentsOf(org["id"].get<qint64>(), textOf(org, "slug"));
    return reply;
}

ApiReply BackendApi::logout(const ApiRequest &req)
{
    const QString token = tokenOf(req);
    // Logging out is answered with success even without a token or with an unknown one, so a
    // client can repeat it. Only the session of this token ends; the user's other tokens stay.
    if (!token.isEmpty()) {
        const std::string hash = tokenHash(token);
        for (const Json &t : m_store->list(QStringLiteral("tokens"), [&](const Json &t) { return t.value("token_sha256", "") == hash; }))
            m_store->remove(QStringLiteral("tokens"), t["id"].get<qint64>());
    }
    return ApiReply::json(200, Json{{"success", true}, {"message", "Logged out successfully"}});
}

std::optional<BackendApi::Caller> BackendApi::authenticate(const ApiRequest &req) const
{
    const QString token = tokenOf(req);
    if (token.isEmpty()) return std::nullopt;
    const std::string hash = tokenHash(token);
    const auto tokens = m_store->list(QStringLiteral("tokens"), [&](const Json &t) { return t.value("token_sha256", "") == hash; });
    if (tokens.empty()) return std::nullopt;
    // The user is read again for each request, so deactivating a member cuts off tokens that were
    // already issued, without having to delete them.
    const auto user = m_store->get(QStringLiteral("users"), tokens.front()["user"].get<qint64>());
    if (!user || !user->value("is_active", true)) return std::nullopt;
    const Json org = orgRecord(user->at("organization").get<qint64>());
    // Handlers rely on the caller having a real organization, so a token whose organization is
    // gone counts as no sign-in.
    if (org.is_null()) return std::nullopt;
    return Caller{*user, org};
}

// ---------------------------------------------------------------- helpers

Json BackendApi::orgRecord(qint64 orgId) const
{
    auto org = m_store->get(QStringLiteral("organizations"), orgId);
    return org ? *org : Json(nullptr);
}

bool BackendApi::isTerminalOrderStatus(const QString &status)
{
    // Case does not matter, so "Paid" is terminal too. An empty or unknown status counts as still
    // open.
    const QString s = status.toLower();
    return s == QLatin1String("paid") || s == QLatin1String("completed") || s == QLatin1String("cancelled");
}

QString BackendApi::uniqueSlug(const QString &name) const
{
    QString base = name.toLower();
    // Each run of other characters becomes one dash, and dashes at the ends are then cut: "Blue
    // Cup & Co." gives "blue-cup-co". A name without any ASCII letters or digits ends up empty and
    // takes the fallback below.
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    base.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    if (base.isEmpty() || base == QLatin1String("_")) base = QStringLiteral("restaurant");
    QString slug = base;
    // Numbering starts at 2 because the plain name is the first: "cafe", then "cafe-2", then
    // "cafe-3". The result is only free until another organization is stored, so use it within the
    // same transaction.
    for (int n = 2;; ++n) {
        const auto taken = m_store->list(QStringLiteral("organizations"), [&](const Json &o) { return textOf(o, "slug") == slug; });
        if (taken.empty()) return slug;
        slug = base + QLatin1Char('-') + QString::number(n);
    }
}

Json BackendApi::createOrganization(const QString &name, const Json &details)
{
    const qint64 id = m_store->nextId(QStringLiteral("organizations"));
    const QString slug = uniqueSlug(name);
    Json org = {{"id", id}, {"organization_name", str(name)}, {"tagline", ""}, {"description", nullptr}, {"slug", str(slug)},
                {"logo", nullptr}, {"app_icon", nullptr}};
    for (const char *key : {"address", "state", "country", "pincode", "gst_number", "pan_number"})
        org[key] = details.value(key, "");
    org["max_traffic"] = 50;
    // The two tax numbers are stored twice in different forms: as text at the top level, where a
    // missing one is "", and here, where it is null.
    org["config"] = Json{{"owner_table_narrative", "Counter"}, {"tax_included", true},
                         {"gst_number", textOrNull(textOf(details, "gst_number"))},
                         {"pan_number", textOrNull(textOf(details, "pan_number"))},
                         {"bill_footer", "Thank you! Visit again."}, {"upi_id", nullptr}, {"app_primary_color", nullptr},
                         {"is_cashback_enabled", false}, {"wallet_cashback_max_limit", nullptr},
                         {"wallet_cashback_percentage", nullptr}, {"wallet_cashback_min_order_value", nullptr}};
    org["created_on"] = str(nowText());
    // Stored before the table, which refers to it by id. Both belong to the transaction opened by
    // the caller, so neither is kept without the other.
    m_store->put(QStringLiteral("organizations"), org);

    // Every restaurant has the counter table, named "OWNER".
    const QString now = nowText();
    m_store->put(QStringLiteral("tables"),
                 Json{{"id", m_store->nextId(QStringLiteral("tables"))}, {"organization", id}, {"table_number", "OWNER"},
                      {"table_narrative", "Counter"}, {"capacity", 1}, {"table_info", nullptr}, {"table_image", nullptr},
                      {"created_on", str(now)}, {"updated_on", str(now)}});
    return org;
}

}  // namespace quorvel::backend
