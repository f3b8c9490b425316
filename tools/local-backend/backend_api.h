#pragma once

#include "backend_clock.h"
#include "http_exchange.h"
#include "json_limits.h"
#include "record_store.h"

#include <QStringList>
#include <map>
#include <optional>

namespace quorvel::backend {

// The REST API of the local back end: every route under /{slug}/api/, the
// token check and roles, the records in the RecordStore, and the Cloud
// Firestore documents each accepted change produces (returned in
// ApiReply::writes; the server commits them).
class BackendApi
{
public:
    BackendApi(RecordStore *store, QString mediaDir, QString publicUrl);

    ApiReply handle(const ApiRequest &req);
    // Whether the request's token belongs to an active member (its headers only).
    bool isSignedIn(const ApiRequest &req) const { return authenticate(req).has_value(); }

    BackendClock &clock() { return m_clock; }
    QString mediaDir() const { return m_mediaDir; }
    void setReportPageSize(int size) { m_reportPageSize = size > 0 ? size : 20; }
    const ApiLimits &limits() const { return m_limits; }
    void setLimits(const ApiLimits &limits) { m_limits = limits; }
    // When on, the Cloud Firestore writes of each accepted change are kept as
    // owed in the same transaction as the change.
    void setOweFirestoreWrites(bool on) { m_oweWrites = on; }

    // Creates the demo restaurant when the store is empty; prints how to sign
    // in. False when it could not be stored.
    bool seedDemo();
    // Every document Cloud Firestore should hold for the stored data (tables,
    // reservations, orders of the last 30 days with their items).
    std::vector<FirestoreWrite> fullSync() const;

private:
    struct Caller
    {
        Json user;
        Json org;
        bool isOwner() const { return user.value("role", "") == "owner"; }
        qint64 orgId() const { return org.at("id").get<qint64>(); }
        QString slug() const { return textOf(org, "slug"); }
    };
    // A one-time-code exchange in progress (kept in memory only). The nonce
    // of a code request stays usable, once its code was right, for verifying
    // again until it expires (the client verifies again after its
    // organization choice was closed); the nonce a verification hands out is
    // for one login or onboarding.
    struct Nonce
    {
        QString phone;
        QString code;
        QDateTime expires;
        int attempts = 0;
        bool verified = false;   // a login nonce, handed out by a verification
        bool codeRight = false;  // a code-request nonce whose code was entered right
        QString origin;          // for a login nonce: the code-request nonce it came from
    };
    // Guards against guessing codes, per phone number.
    struct PhoneGuard
    {
        std::vector<QDateTime> requests;  // code requests in the window
        std::vector<QDateTime> failures;  // wrong codes in the window
        QDateTime lockedUntil;
    };
    struct SignInState
    {
        std::map<QString, Nonce> nonces;
        std::map<QString, PhoneGuard> phoneGuards;
        std::vector<QDateTime> codeRequests;
    };
    // The answer to a change the store could not keep: the server's own
    // failure, worth trying again.
    static constexpr int kNotStoredStatus = 503;
    void purgeSignInState();
    void endExchange(const Nonce &login);
    PhoneGuard &guardOf(const QString &phone);

    // Session and sign-in
    ApiReply sendOtp(const ApiRequest &req);
    ApiReply verifyOtp(const ApiRequest &req);
    ApiReply login(const ApiRequest &req);
    ApiReply onboard(const ApiRequest &req);
    ApiReply logout(const ApiRequest &req);
    std::optional<Caller> authenticate(const ApiRequest &req) const;
    QString issueToken(qint64 userId, const Json &body);
    std::optional<Nonce> takeVerifiedNonce(const Json &body, ApiReply *error);
    Json signedInUser(const Json &user) const;

    // Users, staff, organization
    ApiReply usersRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply organizationRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    Json memberJson(const Json &user) const;
    Json organizationJson(const Json &org) const;

    // Catalogue
    ApiReply categoriesRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply productsRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply menuRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply bulkUpdate(const Json &body, const Caller &caller);
    Json productJson(const Json &product) const;
    Json categoryJson(const Json &category) const;

    // Orders and customers
    ApiReply ordersRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply quickBill(const Json &body, const Caller &caller);
    ApiReply quickBillOnce(const ApiRequest &req, const Caller &caller);
    ApiReply orderReport(const ApiRequest &req, const Caller &caller);
    ApiReply customerRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    Json orderRestJson(const Json &order) const;
    void recomputeOrder(Json &order) const;
    ApiReply tooManyLines() const;
    std::optional<ApiReply> orderBoundsProblem(const Json &order) const;
    struct LinePrice
    {
        double unitPrice = 0;  // one unit before tax
        double gst = 0;        // tax of the whole line
        double lineTotal = 0;  // the whole line including tax
    };

    struct LineInput
    {
        double menuPrice = 0;    // the price on the menu, tax included or not
        double ratePercent = 0;  // the product's tax rate
        qint64 quantity = 1;
    };

public:
    // The lines of one bill, priced by the till's own rule so that the
    // stored lines are the lines the till showed and printed; none when a
    // line cannot be priced.
    static std::optional<std::vector<LinePrice>> priceLines(const std::vector<LineInput> &lines, bool taxIncluded);

private:

    // Tables and reservations
    ApiReply tablesRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply reservationsRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    Json tableRestJson(const Json &table) const;
    Json reservationRestJson(const Json &reservation) const;

    // Expenses
    ApiReply expensesRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply expenseItemsRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg);
    ApiReply expenseReport(const ApiRequest &req, const Caller &caller);
    std::optional<ApiReply> applyExpense(Json &expense, const Json &body, const Caller &caller, bool creating);
    Json expenseJson(const Json &expense) const;
    Json expenseItemJson(const Json &item) const;

    // Uploads
    ApiReply uploadImage(const ApiRequest &req, const Caller &caller);
    ApiReply uploadMenuImages(const ApiRequest &req, const Caller &caller);
    // Menu photos one request carries: the application's own batch.
    static constexpr int kMenuPhotosPerRequest = quorvel::kMenuPhotosPerRequest;
    QString storeMedia(const MultipartPart &part);

    // Cloud Firestore documents. A table's document lists at most this many
    // upcoming reservations.
    static constexpr size_t kMaxUpcomingReservations = 50;
    FirestoreWrite orderDocument(const Json &order, const QString &slug) const;
    std::vector<FirestoreWrite> orderDocuments(const Json &order, const QString &slug, bool withItems) const;
    FirestoreWrite tableDocument(const Json &table, const QString &slug) const;
    FirestoreWrite reservationDocument(const Json &reservation, const QString &slug) const;
    Json reservationFields(const Json &reservation) const;
    std::vector<FirestoreWrite> tableDocumentsOf(qint64 orgId, const QString &slug) const;

    // Helpers
    QString nowText() const { return BackendClock::utcIso(m_clock.now()); }
    Json orgRecord(qint64 orgId) const;
    static bool isTerminalOrderStatus(const QString &status);
    std::optional<Json> activeOrderOfTable(qint64 tableId) const;
    QString uniqueSlug(const QString &name) const;
    Json createOrganization(const QString &name, const Json &details);

    RecordStore *m_store;
    QString m_mediaDir;
    QString m_publicUrl;  // ends in "/"
    BackendClock m_clock;
    std::map<QString, Nonce> m_nonces;
    std::map<QString, PhoneGuard> m_phoneGuards;
    std::vector<QDateTime> m_codeRequests;  // every phone's code requests in the window
    int m_reportPageSize = 20;
    ApiLimits m_limits;
    bool m_oweWrites = false;
};

}  // namespace quorvel::backend
