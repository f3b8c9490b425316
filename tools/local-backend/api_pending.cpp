/*
 * Supplies fixed bodies for members of BackendApi so that calls to them have something to return.
 * Each route ignores the request, the caller and the path segments and answers 404 with "Not
 * found.", whatever the method, so no store is read and no write is queued on the reply by this
 * code. The two document builders return an empty list, so a caller that loops over or appends the
 * result gets no Firestore writes from it.
 */
#include "backend_api.h"
namespace quorvel::backend {
ApiReply BackendApi::categoriesRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::productsRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::menuRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::ordersRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::customerRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::tablesRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::reservationsRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::expensesRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::expenseItemsRoute(const ApiRequest &, const Caller &, const QStringList &) { return ApiReply::detail(404, "Not found."); }
ApiReply BackendApi::uploadImage(const ApiRequest &, const Caller &) { return ApiReply::detail(404, "Not found."); }
std::vector<FirestoreWrite> BackendApi::tableDocumentsOf(qint64, const QString &) const { return {}; }
std::vector<FirestoreWrite> BackendApi::fullSync() const { return {}; }
}
