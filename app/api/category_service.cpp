/*
 * Lists, creates, renames and deletes categories through the shared client, whose exceptions reach
 * the caller unchanged.
 */
#include "app/api/category_service.h"

#include "app/api/api_client.h"
#include "app/api/list_rules.h"

namespace quorvel {

namespace {
// Id 7 gives "categories/7/".
QString categoryPath(int64_t id)
{
    return QStringLiteral("categories/") + QString::number(id) + QStringLiteral("/");
}
}  // namespace

QCoro::Task<Json> CategoryService::getCategories()
{
    Json answer = co_await globalApiClient().get(QStringLiteral("categories/"));
    co_return list_rules::resultsOrList(answer, QStringLiteral("categories"));
}

QCoro::Task<Json> CategoryService::createCategory(QString name)
{
    Json body = Json::object();
    body["category_name"] = toStdString(name);
    body["is_active"] = true;
    co_return co_await globalApiClient().post(QStringLiteral("categories/"), body);
}

QCoro::Task<Json> CategoryService::updateCategory(int64_t id, QString name)
{
    Json body = Json::object();
    body["category_name"] = toStdString(name);
    // Sends the name alone, so is_active is not part of the patch.
    co_return co_await globalApiClient().patch(categoryPath(id), body);
}

QCoro::Task<void> CategoryService::deleteCategory(int64_t id)
{
    // The answer is dropped; a refused deletion shows up as an exception.
    co_await globalApiClient().del(categoryPath(id));
}

}  // namespace quorvel
