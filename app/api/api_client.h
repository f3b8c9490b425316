#pragma once

#include "app/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

namespace quorvel {

class ErrorHandlerService;

// The one way the application talks to the back end's REST API. Every URL is
// base + organization slug (or "_") + "/api/" + path; every JSON request
// carries "Content-Type: application/json" and, while signed in,
// "Authorization: Token <token>". JSON requests time out after 30 s (the
// request itself is not cancelled; a late answer is dropped). Failures are
// described as ApiError, handed to the ErrorHandlerService and rethrown:
//  - error answers as ApiException carrying the user-facing text,
//  - no answer in time as TimeoutException,
//  - a failed connection as NetworkException,
//  - an undecodable 2xx body as AppException "Invalid JSON response: ...",
//  - a list where an object was required as ModelError.
// Nothing is retried. All calls run on the UI thread.
class ApiClient {
public:
    using QueryParams = std::vector<std::pair<QString, QString>>;  // kept in order
    using Files = std::vector<std::pair<QString, QString>>;        // part name, local path
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;  // extra request headers

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // `baseUrl` ends in "/" (one is added when missing).
    explicit ApiClient(const QString &baseUrl);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    const std::optional<QString> &organizationSlug() const { return m_organizationSlug; }
    void setOrganizationSlug(std::optional<QString> slug) { m_organizationSlug = std::move(slug); }
    // Forgets the token and the organization slug.
    void clearToken();
    // Switches the global error handling on (it starts on).
    void configureErrorHandling();

    const QString &baseUrl() const { return m_baseUrl; }
    // Tests: a shorter time-out, another error handler (not owned).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setErrorHandler(ErrorHandlerService *handler) { m_errorHandler = handler; }

    // GET; the result may be an object or a list. `queryParams` are appended
    // in order, form-encoded (a space as "+"). `forceRefresh` adds no-cache
    // headers.
    QCoro::Task<Json> get(QString path, QueryParams queryParams = {}, bool forceRefresh = false);
    // The answer must be a JSON object (or empty, giving {}). `headers` are
    // added to the request (e.g. an Idempotency-Key).
    QCoro::Task<Json> post(QString path, Json body, Headers headers = {});
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    QCoro::Task<Json> del(QString path);

    // Multipart POST to "upload-image/" without a time-out. `fields` is an
    // object: lists and objects are sent JSON-encoded, other values as text.
    QCoro::Task<Json> postMultipart(Json fields, Files files);
    // One image to "upload-image/"; never throws. {"success": true, "url": ...}
    // or {"success": false, "error": ...}.
    QCoro::Task<Json> uploadImage(QString filePath);
    // A product image: with a product name, a copy named after the product
    // (see menuImageFileName) in a private temporary folder is uploaded and
    // removed afterwards.
    QCoro::Task<Json> uploadMenuImage(QString filePath, std::optional<QString> productName = std::nullopt);

    // What was wrong with a refused upload, from its status and answer: the
    // server's own words for a file too large (413), else the message its
    // error type gives (for a 400 the first field message, which names a file
    // that is not a picture).
    static QString uploadFailureText(int status, const QString &bodyText);

    // The request URL; throws AppException when the stored slug is not a valid
    // organization slug.
    QUrl buildUrl(const QString &path, const QueryParams &queryParams = {}) const;
    // "k=v&k=v", UTF-8 percent-encoded, unreserved characters kept, space "+".
    static QString encodeQuery(const QueryParams &queryParams);
    // "Paneer  Tikka (Large)!" at 2024-05-01 10:20:30 gives
    // "paneer_tikka_large_20240501102030.jpg".
    static QString menuImageFileName(const QString &productName, const QDateTime &localTime);
    // The body text decoded by the answer's Content-Type: a named charset,
    // else UTF-8 for application/json, else Latin-1.
    static QString decodeBodyText(const QByteArray &body, const QByteArray &contentType);

private:
    QCoro::Task<Json> sendJson(QByteArray verb, QString path, QueryParams queryParams, std::optional<Json> body,
                               bool forceRefresh, bool requireObject, Headers headers = {});
    Json handleResponse(const QString &path, int statusCode, const QByteArray &body, const QByteArray &contentType);
    QHttpMultiPart *makeMultipart(const Json &fields, const Files &files) const;
    QNetworkReply *sendMultipart(const Json &fields, const Files &files);
    ErrorHandlerService &errorHandler() const;
    QNetworkAccessManager &network();

    QString m_baseUrl;
    std::optional<QString> m_token;
    std::optional<QString> m_organizationSlug;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    ErrorHandlerService *m_errorHandler = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// The process-wide client, created on first use with the build-time back-end
// URL (a test build may override it with QUORVEL_BACKEND_BASE_URL).
ApiClient &globalApiClient();

}  // namespace quorvel
