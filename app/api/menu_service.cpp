/*
 * Fetches the product list, posts new orderings and uploads menu photos. The first two are single
 * calls on the shared client. The upload sends its own multipart request through a separate
 * network manager, but takes the URL, token, text decoding and failure wording from the client. It
 * builds the form, awaits the reply and then tells apart no answer, a success and an error answer;
 * error answers and unreadable success bodies go to the global error handler before they are
 * thrown.
 */
#include "app/api/menu_service.h"

#include "app/api/api_client.h"
#include "app/models/json_read.h"
#include "app/models/model_error.h"

#include "app/api/api_exception.h"
#include "app/api/network_exception.h"
#include "app/services/error_handler_service.h"
#include "app/utils/json_decode.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <charconv>
#include <cmath>

namespace quorvel {

namespace {

// The uploads' own connection manager (the client keeps its own private).
QNetworkAccessManager &uploadNetwork()
{
    // Created on first use and never deleted, so no destructor runs at exit, when the Qt
    // application object may already be gone.
    static QNetworkAccessManager *network = new QNetworkAccessManager();
    return *network;
}

// A file name as it may stand between the quotes of a form-data header.
QString formDataSafe(QString name)
{
    // A quote would end the file name early and a line break would end the header line: a"b.jpg
    // becomes ab.jpg.
    name.remove(QLatin1Char('"'));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

QCoro::Task<Json> MenuService::getProducts()
{
    Json answer = co_await globalApiClient().get(QStringLiteral("products/"));
    if (answer.is_array())
        co_return answer;
    if (answer.is_object() && answer.contains("results")) {
        const Json &results = answer.at("results");
        if (!results.is_array())
            throw ModelError(QStringLiteral("The product list's \"results\" is not a list"));
        co_return results;
    }
    co_return Json::array();
}

QCoro::Task<Json> MenuService::bulkReorder(std::optional<Json> categories, std::optional<Json> products)
{
    // With both lists absent or empty, an empty object is still posted.
    Json body = Json::object();
    if (categories && !categories->empty())
        body["categories"] = *categories;
    if (products && !products->empty())
        body["products"] = *products;
    co_return co_await globalApiClient().post(QStringLiteral("menu/bulk-reorder/"), body);
}

QCoro::Task<Json> MenuService::uploadMenuImages(QStringList imagePaths, bool taxIncluded, double gstPercentage)
{
    ApiClient &client = globalApiClient();
    const QString path = QStringLiteral("menu/upload-menu-images/");
    const QUrl url = client.buildUrl(path);

    // Until the request starts, this pointer owns the form and, as their parent, the open files,
    // so a throw in the loop frees them all.
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const QString &imagePath : imagePaths) {
        // setBodyDevice does not take ownership, and the file must stay open while it is being
        // sent; the form as its parent keeps it alive that long.
        auto *file = new QFile(imagePath, multipart.get());
        // One unreadable photo stops the whole batch before anything is sent.
        if (!file->open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read file \"%1\": %2").arg(imagePath, file->errorString()));
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"images\"; filename=\"%1\"")
                           .arg(formDataSafe(QFileInfo(imagePath).fileName())));
        part.setBodyDevice(file);
        multipart->append(part);
    }
    const std::pair<const char *, QString> fields[] = {
        {"create_categories", QStringLiteral("true")},
        {"gst_percentage", decimalText(gstPercentage)},
        {"tax_included", taxIncluded ? QStringLiteral("true") : QStringLiteral("false")},
    };
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }

    QNetworkRequest request(url);
    // Without a token the request goes out with no Authorization header.
    if (client.token())
        request.setRawHeader("Authorization", "Token " + client.token()->toUtf8());
    request.setTransferTimeout(kUploadStallTimeoutMs);
    QNetworkAccessManager &network = uploadNetwork();
    // The coroutine resumes from the reply's own signal, so the reply is deleted later, from the
    // event loop, and not while it may still be emitting.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network.post(request, multipart.get()),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // The form has to live as long as the reply that reads from it. The reply becomes its parent,
    // so form and files go when the reply goes.
    multipart.release()->setParent(reply.get());
    co_await qCoro(reply.get()).waitForFinished();

    // Without an HTTP answer the attribute is missing and reads as 0. The reply's error() would
    // not tell this, since Qt sets it for 4xx and 5xx answers too, and their bodies are needed
    // below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transfer timeout aborts the reply, which can show as OperationCanceledError, so both codes
    // read as a stall.
    if (status == 0) {
        // No answer at all: the transport failure reaches the caller as is.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            throw NetworkException(QStringLiteral("Upload stalled: no data moved for %1 minutes").arg(kUploadStallTimeoutMs / 60000));
        throw NetworkException(reply->errorString());
    }
    const QByteArray body = reply->readAll();
    const QString text = ApiClient::decodeBodyText(body, reply->rawHeader("Content-Type"));
    auto clearToken = [&client] { client.clearToken(); };
    if (status >= 200 && status <= 299) {
        // An empty body is not valid JSON, so a success without content is answered with an empty
        // object before decoding.
        if (status == 204 || text.isEmpty())
            co_return Json::object();
        try {
            co_return decodeJson(text.toUtf8());
        } catch (const JsonDecodeError &e) {
            // The handler gets a fixed text, while the caller's exception carries the decoder's
            // detail.
            ErrorHandlerService::instance().handleGlobalError(
                ApiError(status, QStringLiteral("Invalid server response"), ApiErrorType::parseError), clearToken);
            throw AppException(QStringLiteral("Invalid JSON response: ") + QString::fromUtf8(e.what()));
        }
    }
    // An error answer gets the same global handling as any request (a 401
    // ends the session, a 400 shows its message), then reaches the caller.
    const ApiError error = ErrorHandlerService::createApiError(text, text, status);
    ErrorHandlerService::instance().handleGlobalError(error, clearToken);
    throw ApiException(ApiClient::uploadFailureText(status, text), error);
}

QString MenuService::decimalText(double value)
{
    // JSON has no form for infinity or NaN, so these take Qt's own text, "inf" or "nan".
    if (!std::isfinite(value))
        return QString::number(value);
    return json_read::textForm(Json(value));  // written out in full, with ".0" when whole
}

}  // namespace quorvel
