/*
 * Sends requests to the REST back end through Qt's network classes and turns the answers into Json
 * or exceptions. The JSON verbs share one coroutine, which builds the URL, sends, waits with a
 * time-out, passes status and body to handleResponse() and reports a failure to the error handler
 * before rethrowing it. Image uploads take another path: multipart posts to one fixed address that
 * wait without a time-out. Both paths read the stored token and organization slug while building a
 * request, so these must be set beforehand; a later change does not touch requests already sent.
 */
#include "app/api/api_client.h"

#include "app/api/api_exception.h"
#include "app/api/network_exception.h"
#include "app/api/reply_wait.h"
#include "app/api/secret_redaction.h"
#include "app/api/timeout_exception.h"
#include "app/build_config.h"
#include "app/models/json_read.h"
#include "app/models/model_error.h"
#include "app/services/error_handler_service.h"
#include "app/utils/clock.h"
#include "app/utils/json_decode.h"
#include "app/utils/log.h"
#include "app/utils/organization_slug.h"
#include "app/utils/settings_override.h"

#include <QCoro/QCoroNetworkReply>

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace quorvel {

namespace {

constexpr char kUploadPath[] = "upload-image/";
// Compared as a whole with the request path in handleResponse(), so a query string or a missing
// final slash would switch that special case off.
constexpr char kCreateCustomerPath[] = "customer/create_customer/";

// Deletes a finished reply on the next turn of the event loop.
struct ReplyDeleter {
    // Deletion is deferred because the owner may let go of the reply while one of its signals is
    // still being delivered, when a QObject must not be destroyed directly.
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Content-Disposition parameter values: quotes and line breaks escaped so a
// file name cannot break the header.
QByteArray dispositionValue(const QString &text)
{
    // A file named a"b.jpg is sent as a%22b.jpg; a "%" already in the name stays as it is.
    QByteArray out = text.toUtf8();
    out.replace("\r", "%0D").replace("\n", "%0A").replace("\"", "%22");
    return out;
}

// The one file part of an image upload.
ApiClient::Files imageFile(const QString &path)
{
    return ApiClient::Files{{QStringLiteral("image"), path}};
}

// Returns 0 when the reply carries no HTTP status, as after a failed connection; callers turn that
// 0 into a NetworkException.
int httpStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

}  // namespace

ApiClient::ApiClient(const QString &baseUrl) : m_baseUrl(baseUrl)
{
    // buildUrl() appends the slug directly to the base, so the slash between them has to come from
    // here.
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
}

// Defaulted here rather than in the header because the unique_ptr needs the complete
// QNetworkAccessManager type, which the header only forward-declares.
ApiClient::~ApiClient() = default;

// With both values gone, later requests carry no Authorization header and use "_" in place of the
// slug.
void ApiClient::clearToken()
{
    m_token.reset();
    m_organizationSlug.reset();
}

void ApiClient::configureErrorHandling()
{
    errorHandler().configureErrorHandling();
}

// A handler set through setErrorHandler() takes precedence over the shared instance. It is not
// owned, so it must outlive its use here.
ErrorHandlerService &ApiClient::errorHandler() const
{
    return m_errorHandler ? *m_errorHandler : ErrorHandlerService::instance();
}

// Created on first use, so constructing a client needs no network objects. The manager belongs to
// the thread that makes this first call, and later calls must come from the same one.
QNetworkAccessManager &ApiClient::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // The time-out is ours; redirects are followed only to equally safe URLs.
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *m_network;
}

// Encodes keys and values separately, so a "&" or "=" inside them cannot be taken for a separator:
// the pair ("q", "a b&c") gives "q=a+b%26c".
QString ApiClient::encodeQuery(const QueryParams &queryParams)
{
    QByteArray out;
    for (const auto &[key, value] : queryParams) {
        if (!out.isEmpty())
            out += '&';
        // Turning "%20" into "+" afterwards is unambiguous: a "+" in the input is already "%2B",
        // and a typed "%20" is already "%2520".
        out += QUrl::toPercentEncoding(key).replace("%20", "+");
        out += '=';
        out += QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    return QString::fromLatin1(out);
}

QUrl ApiClient::buildUrl(const QString &path, const QueryParams &queryParams) const
{
    QString slug = QStringLiteral("_");
    if (m_organizationSlug) {
        // The slug becomes a path segment, so it is checked before it is joined in; a "/" or "?"
        // there would change which address is called.
        if (!isValidOrganizationSlug(*m_organizationSlug))
            throw AppException(QStringLiteral("Invalid organization slug: it may hold only letters, digits, \"_\" and \"-\""));
        slug = *m_organizationSlug;
    }
    QString url = m_baseUrl + slug + QStringLiteral("/api/") + path;
    // A path may bring its own query. With the parameter ("page", "2"), "items/" becomes
    // "items/?page=2" and "items/?a=1" becomes "items/?a=1&page=2".
    if (!queryParams.empty())
        url += (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + encodeQuery(queryParams);
    // The parameters are already percent-encoded, so the string is parsed as encoded; tolerant
    // mode also accepts characters in the path that the caller left unencoded.
    const QUrl result = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    if (!result.isValid())
        throw AppException(QStringLiteral("Invalid request address for path \"%1\"").arg(path));
    return result;
}

namespace {
// The media type (lower case) and the charset (as given) of a Content-Type.
struct MediaType {
    QByteArray mime;
    QByteArray charset;
};

// Takes the first segment as the media type and looks for charset among the rest. Given
// Application/JSON; charset="UTF-8", it returns "application/json" and "UTF-8". An empty header
// gives two empty fields.
MediaType mediaType(const QByteArray &contentType)
{
    MediaType type;
    const QList<QByteArray> parts = contentType.split(';');
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        if (i == 0) {
            type.mime = part.toLower();
            continue;
        }
        if (part.toLower().startsWith("charset=")) {
            type.charset = part.mid(8).trimmed();
            // The size check keeps a lone quote mark, which both starts and ends with a quote,
            // from being cut as if it were a pair.
            if (type.charset.size() >= 2 && type.charset.startsWith('"') && type.charset.endsWith('"'))
                type.charset = type.charset.mid(1, type.charset.size() - 2);
        }
    }
    return type;
}

// Whether decodeBodyText() reads the body as UTF-8.
bool readAsUtf8(const MediaType &type)
{
    // This must agree with decodeBodyText(): without a charset, only application/json counts as
    // UTF-8. If the two drifted apart, handleResponse() could parse raw bytes that should have
    // been converted first.
    if (type.charset.isEmpty())
        return type.mime == "application/json";
    return type.charset.compare("utf-8", Qt::CaseInsensitive) == 0 || type.charset.compare("utf8", Qt::CaseInsensitive) == 0;
}
}  // namespace

QString ApiClient::decodeBodyText(const QByteArray &body, const QByteArray &contentType)
{
    const MediaType type = mediaType(contentType);
    if (type.charset.isEmpty()) {
        if (type.mime == "application/json")
            return QString::fromUtf8(body);
        return QString::fromLatin1(body);
    }
    QStringDecoder decoder(type.charset.constData());
    // An unknown charset name falls back to Latin-1, which maps every byte to a character and so
    // cannot fail.
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

// Turns a status and body into a result or an exception. A 2xx answer gives its JSON, or {} for a
// 204 or an empty body; other statuses are reported to the error handler and thrown as
// ApiException, except for the existing-customer case below. Both upload and JSON requests end
// here, apart from uploadImage().
Json ApiClient::handleResponse(const QString &path, int statusCode, const QByteArray &body,
                               const QByteArray &contentType)
{
    if (statusCode >= 200 && statusCode <= 299 && readAsUtf8(mediaType(contentType))) {
        // UTF-8 is read as it came: decoding it to text and encoding it back
        // would only make two more copies of a large answer (a whole menu).
        // A body that is not valid UTF-8 goes the long way below, where bad
        // sequences become replacement characters, as any text does.
        if (statusCode == 204 || body.isEmpty())
            return Json::object();
        try {
            // A parse failure is swallowed on purpose: control falls through to the text route,
            // which tries again and does the reporting if that fails too.
            return decodeJson(body);
        } catch (const JsonDecodeError &) {
        }
    }
    const QString text = decodeBodyText(body, contentType);
    // The explicit this-> is needed because the lambda's own variable has the same name as the
    // method and would otherwise hide it.
    auto clearToken = [this] { this->clearToken(); };
    if (statusCode >= 200 && statusCode <= 299) {
        if (statusCode == 204 || text.isEmpty())
            return Json::object();
        try {
            return decodeJson(text.toUtf8());
        } catch (const JsonDecodeError &e) {
            errorHandler().handleGlobalError(
                ApiError(statusCode, QStringLiteral("Invalid server response"), ApiErrorType::parseError), clearToken);
            throw AppException(QStringLiteral("Invalid JSON response: ") + QString::fromUtf8(e.what()));
        }
    }

    const ApiError error = ErrorHandlerService::createApiError(text, text, statusCode);

    // Creating a customer whose phone number is already known counts as a success. A validation
    // answer such as {"details": {"phone_number": ["Phone already exists"]}} returns an object
    // with customer_exists set to true, and the error handler is not called here. Callers tell the
    // two outcomes apart by that key.
    if (path == QLatin1String(kCreateCustomerPath) && error.type() == ApiErrorType::validation
        && error.responseData()) {
        const Json *details = json_read::find(*error.responseData(), "details");
        if (details && details->is_object()) {
            if (const Json *phone = json_read::find(*details, "phone_number")) {
                // The field may hold a list of messages or a single one; of a list, the first
                // entry is examined.
                const QString value = (phone->is_array() && !phone->empty()) ? json_read::textForm(phone->front())
                                                                             : json_read::textForm(*phone);
                if (value.contains(QLatin1String("already exists"), Qt::CaseInsensitive)) {
                    Json result = Json::object();
                    result["success"] = true;
                    result["message"] = "Customer already exists";
                    result["customer_exists"] = true;
                    result["error"] = value.toStdString();
                    return result;
                }
            }
        }
    }

    errorHandler().handleGlobalError(error, clearToken);
    QString message;
    // Building the text must not replace the real failure with another exception, so any problem
    // here yields a fixed sentence and the ApiException is still thrown with its ApiError.
    try {
        message = error.userFriendlyMessage();
    } catch (...) {
        message = QStringLiteral("An error occurred while processing the error message.");
    }
    throw ApiException(message, error);
}

// The shared route of get(), post(), put(), patch() and del(). Parameters are taken by value
// because the coroutine outlives the caller's expressions once it suspends. Success returns from
// inside the try block, so the code after it runs only with a captured std::exception.
QCoro::Task<Json> ApiClient::sendJson(QByteArray verb, QString path, QueryParams queryParams,
                                      std::optional<Json> body, bool forceRefresh, bool requireObject, Headers headers)
{
    const QUrl url = buildUrl(path, queryParams);  // an invalid slug fails here, before any handling
    std::exception_ptr failure;
    try {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (m_token)
            request.setRawHeader("Authorization", "Token " + m_token->toUtf8());
        if (forceRefresh) {
            request.setRawHeader("Cache-Control", "no-cache, no-store, must-revalidate");
            request.setRawHeader("Pragma", "no-cache");
        }
        // Applied last, so a caller's header replaces one of the same name set above.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // The replace handler substitutes invalid UTF-8 in strings; the default one would throw
        // and the request would not go out. Without a body the payload is empty.
        const QByteArray payload =
            body ? QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace)) : QByteArray();
        QNetworkReply *raw = nullptr;
        // GET and DELETE have their own calls and send no payload. The remaining verbs go through
        // sendCustomRequest(), which takes the verb as given and so covers PATCH as well.
        if (verb == "GET")
            raw = network().get(request);
        else if (verb == "DELETE")
            raw = network().deleteResource(request);
        else
            raw = network().sendCustomRequest(request, verb, payload);

        // The reply can be destroyed while the coroutine is suspended. The QPointer then becomes
        // null, and it has to be tested before raw is touched again.
        const QPointer<QNetworkReply> pending(raw);
        const bool finished = co_await waitForReply(raw, m_timeout);
        if (!pending)
            throw NetworkException(QString::fromUtf8("The request was cancelled"));
        if (!finished) {
            // Not cancelled: a late answer is dropped when it arrives.
            QObject::connect(raw, &QNetworkReply::finished, raw, &QObject::deleteLater);
            throw TimeoutException(std::chrono::duration_cast<std::chrono::microseconds>(m_timeout),
                                   QString::fromUtf8("Request timed out"));
        }
        // Ownership starts only here, after the cancelled and timed-out cases: the first has no
        // reply left, and the second leaves deletion to the finished signal.
        ReplyPtr reply(raw);
        const int status = httpStatus(reply.get());
        if (status == 0)
            throw NetworkException(reply->errorString());
        const QByteArray bytes = reply->readAll();
        // Answers to changing requests are logged after redactSecrets(); GET answers are not
        // logged.
        if (verb != "GET")
            log::plain(QString::fromUtf8("response: ") + redactSecrets(bytes));
        Json result = handleResponse(path, status, bytes, reply->rawHeader("Content-Type"));
        // An empty answer passes this check, since handleResponse() returns {} for it.
        if (requireObject && !result.is_object())
            throw ModelError(QString::fromUtf8("expected a JSON object in the answer, got %1").arg(json_read::describe(result)));
        co_return result;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // Second, silent pass: describe the failure for the global handling, then
    // give the caller the same exception.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        // The handler receives clearToken as a callback, so the decision to sign out lies with it
        // and not with this method.
        errorHandler().handleGlobalError(ErrorHandlerService::handleNetworkError(e), [this] { clearToken(); });
    }
    std::rethrow_exception(failure);
}

QCoro::Task<Json> ApiClient::get(QString path, QueryParams queryParams, bool forceRefresh)
{
    // The final false lets a list through; the other verbs below pass true and raise ModelError
    // for one.
    co_return co_await sendJson(QByteArray("GET"), std::move(path), std::move(queryParams), std::nullopt, forceRefresh, false);
}

QCoro::Task<Json> ApiClient::post(QString path, Json body, Headers headers)
{
    co_return co_await sendJson(QByteArray("POST"), std::move(path), {}, std::move(body), false, true, std::move(headers));
}

QCoro::Task<Json> ApiClient::put(QString path, Json body)
{
    co_return co_await sendJson(QByteArray("PUT"), std::move(path), {}, std::move(body), false, true);
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body)
{
    co_return co_await sendJson(QByteArray("PATCH"), std::move(path), {}, std::move(body), false, true);
}

QCoro::Task<Json> ApiClient::del(QString path)
{
    co_return co_await sendJson(QByteArray("DELETE"), std::move(path), {}, std::nullopt, false, true);
}

// Builds the form with the plain fields first and the files after them. The caller owns the
// returned object. If a file cannot be opened, the unique_ptr deletes the form together with the
// files opened so far.
QHttpMultiPart *ApiClient::makeMultipart(const Json &fields, const Files &files) const
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition",
                              "form-data; name=\"" + dispositionValue(QString::fromStdString(it.key())) + "\"");
            const Json &value = it.value();
            const QString text = (value.is_array() || value.is_object())
                                     ? QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace))
                                     : json_read::textForm(value);
            part.setBody(text.toUtf8());
            multipart->append(part);
        }
    }
    for (const auto &[name, path] : files) {
        // Parenting the file to the form keeps it open for as long as Qt reads from it;
        // setBodyDevice() does not take ownership.
        auto *file = new QFile(path, multipart.get());
        if (!file->open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file->errorString()));
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionValue(name) + "\"; filename=\""
                                                     + dispositionValue(QFileInfo(path).fileName()) + "\"");
        part.setBodyDevice(file);
        multipart->append(part);
    }
    return multipart.release();
}

// The URL is built first, so an invalid slug throws before a file is opened. Content-Type is left
// unset because Qt fills it in with the form's boundary.
QNetworkReply *ApiClient::sendMultipart(const Json &fields, const Files &files)
{
    const QUrl url = buildUrl(QString::fromLatin1(kUploadPath));
    QHttpMultiPart *multipart = makeMultipart(fields, files);
    QNetworkRequest request(url);
    if (m_token)
        request.setRawHeader("Authorization", "Token " + m_token->toUtf8());
    QNetworkReply *reply = network().post(request, multipart);
    // The form is read while the upload runs, so it has to live as long as the reply; as its child
    // it is deleted with it.
    multipart->setParent(reply);
    return reply;
}

QCoro::Task<Json> ApiClient::postMultipart(Json fields, Files files)
{
    ReplyPtr reply(sendMultipart(fields, files));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = httpStatus(reply.get());
    if (status == 0)
        throw NetworkException(reply->errorString());
    const QByteArray bytes = reply->readAll();
    log::plain(QString::fromUtf8("response: ") + redactSecrets(bytes));
    co_return handleResponse(QString::fromLatin1(kUploadPath), status, bytes, reply->rawHeader("Content-Type"));
}

// Reports the outcome as an object rather than by exception, so it reads the reply itself and
// bypasses handleResponse(), which would throw. Only 200 and 201 count as success.
QCoro::Task<Json> ApiClient::uploadImage(QString filePath)
{
    Json result = Json::object();
    try {
        Json fields = Json::object();
        ReplyPtr reply(sendMultipart(fields, imageFile(filePath)));
        co_await qCoro(reply.get()).waitForFinished();
        const int status = httpStatus(reply.get());
        if (status == 0)
            throw NetworkException(reply->errorString());
        if (status == 200 || status == 201) {
            const QByteArray bytes = reply->readAll();
            const Json data = decodeJson(decodeBodyText(bytes, reply->rawHeader("Content-Type")).toUtf8());
            // The address is searched in the order data.url, url, image_url, and stays null when
            // none is present.
            Json address = nullptr;
            const Json *nested = json_read::find(data, "data");
            if (nested && json_read::find(*nested, "url"))
                address = *json_read::find(*nested, "url");
            else if (const Json *url = json_read::find(data, "url"))
                address = *url;
            else if (const Json *imageUrl = json_read::find(data, "image_url"))
                address = *imageUrl;
            result["success"] = true;
            result["url"] = std::move(address);
        } else {
            result["success"] = false;
            const QByteArray bytes = reply->readAll();
            result["error"] = uploadFailureText(status, decodeBodyText(bytes, reply->rawHeader("Content-Type"))).toStdString();
        }
    } catch (const std::exception &e) {
        // Starts from a fresh object so that no key set before the exception remains in the
        // failure result.
        result = Json::object();
        result["success"] = false;
        result["error"] = exceptionText(e).toStdString();
    }
    co_return result;
}

QString ApiClient::uploadFailureText(int status, const QString &bodyText)
{
    const ApiError error = ErrorHandlerService::createApiError(bodyText, QString(), status);
    // For a 413 the server's message is used only if the answer was a JSON object with a message
    // other than the two generic texts. Anything else, such as an HTML page, gives the fixed
    // sentence.
    if (status == 413) {
        const bool ownWords = error.responseData() && error.responseData()->is_object() && !error.message().isEmpty()
            && error.message() != QLatin1String("Server error occurred") && error.message() != QLatin1String("Unknown error occurred");
        return ownWords ? error.message() : QStringLiteral("The file is too large to upload");
    }
    return error.userFriendlyMessage();
}

// Keeps a-z and 0-9, turns white space into "_" and drops the rest, including "/" and ".", so the
// name cannot point outside its folder. "Cafe - 2" becomes "cafe__2", then "cafe_2" plus the time
// stamp. A name without usable characters leaves an empty stem, giving "_20240501102030.jpg".
QString ApiClient::menuImageFileName(const QString &productName, const QDateTime &localTime)
{
    QString stem;
    for (const QChar c : productName.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            stem += c;
        else if (c.isSpace())
            stem += QLatin1Char('_');  // every white-space character, so no tab or line break reaches a file name
    }
    static const QRegularExpression runs(QStringLiteral("_+"));
    stem.replace(runs, QStringLiteral("_"));
    while (stem.startsWith(QLatin1Char('_')))
        stem.remove(0, 1);
    while (stem.endsWith(QLatin1Char('_')))
        stem.chop(1);
    return stem + QLatin1Char('_') + localTime.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".jpg");
}

// Without a product name the file is sent under its own name. With one, a renamed copy is needed
// because makeMultipart() takes the sent file name from the path.
QCoro::Task<Json> ApiClient::uploadMenuImage(QString filePath, std::optional<QString> productName)
{
    Json fields = Json::object();
    fields["type"] = "product";
    if (!productName)
        co_return co_await postMultipart(std::move(fields), imageFile(filePath));

    fields["product_name"] = productName->toStdString();
    // A private folder (mode 0700) holds the copy under the product's name, so
    // nobody else can place or swap a file there; it is removed with the folder.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw AppException(QString::fromUtf8("Cannot create a temporary folder: %1").arg(folder.errorString()));
    const QString copyPath =
        folder.filePath(menuImageFileName(*productName, Clock::current().nowDateTime()));
    // QFile::copy() refuses to overwrite, which is no obstacle in a folder just created.
    if (!QFile::copy(filePath, copyPath))
        throw AppException(QString::fromUtf8("Cannot copy the image \"%1\"").arg(filePath));
    std::exception_ptr failure;
    Json result;
    try {
        result = co_await postMultipart(std::move(fields), imageFile(copyPath));
    } catch (...) {
        // The exception is held back so that the copy is removed after success and failure alike,
        // then rethrown unchanged.
        failure = std::current_exception();
    }
    QFile::remove(copyPath);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

ApiClient &globalApiClient()
{
    // Created on first use and kept for the whole process.
    static ApiClient *client =
        new ApiClient(buildSetting(build_config::kBackendBaseUrl, "QUORVEL_BACKEND_BASE_URL"));
    return *client;
}

}  // namespace quorvel
