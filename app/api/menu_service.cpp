#include "app/api/menu_service.h"

#include "app/api/api_client.h"
#include "app/models/model_error.h"

#include <charconv>
#include <cmath>

namespace quorvel {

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
    Json body = Json::object();
    if (categories && !categories->empty())
        body["categories"] = *categories;
    if (products && !products->empty())
        body["products"] = *products;
    co_return co_await globalApiClient().post(QStringLiteral("menu/bulk-reorder/"), body);
}

QCoro::Task<Json> MenuService::uploadMenuImages(QStringList imagePaths, bool taxIncluded, double gstPercentage)
{
    ApiClient::MultipartFields fields{
        {QStringLiteral("create_categories"), QStringLiteral("true")},
        {QStringLiteral("gst_percentage"), decimalText(gstPercentage)},
        {QStringLiteral("tax_included"), taxIncluded ? QStringLiteral("true") : QStringLiteral("false")},
    };
    ApiClient::MultipartFiles files;
    for (const QString &path : imagePaths)
        files.append({QStringLiteral("images"), path});
    co_return co_await globalApiClient().postMultipartTo(QStringLiteral("menu/upload-menu-images/"), fields, files,
                                                         kUploadStallTimeoutMs);
}

QString MenuService::decimalText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace quorvel
