// bench_listen_targets: where the emulator spends its time on many small live queries.
//   FIRESTORE_EMULATOR_HOST=127.0.0.1:PORT bench_listen_targets ORDERS PADDING
// Seeds ORDERS orders of 5 items (plus PADDING unrelated documents), then
// times: one items query over REST runQuery (median of 30); N item targets
// on one Listen stream, with and without the order by created_on.
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// The time is a fixed base plus the id, so no two items of an order share a created_on and sorting
// by it gives the order of the ids.
RestJson itemFields(int64_t id, int64_t orderId)
{
    return {{"id", fsInt(id)}, {"order_id", fsInt(orderId)}, {"product_name", fsString("Dosa")},
            {"created_on", fsTimestampMicros(1700000000000000 + id)}};
}
void commit(EmulatorRest &rest, const std::vector<std::pair<QString, RestJson>> &docs)
{
    const QString root = QStringLiteral("projects/%1/databases/(default)/documents").arg(rest.projectId());
    // Sends at most 500 writes per request: 1200 documents go out as 500, 500 and 200. An empty
    // list sends nothing.
    for (size_t start = 0; start < docs.size(); start += 500) {
        RestJson writes = RestJson::array();
        for (size_t i = start; i < std::min(docs.size(), start + 500); ++i)
            writes.push_back({{"update", {{"name", (root + "/" + docs[i].first).toStdString()}, {"fields", docs[i].second}}}});
        rest.call("POST", QStringLiteral("http://%1/v1/%2:commit").arg(rest.hostPort(), root),
                  QByteArray::fromStdString(RestJson{{"writes", writes}}.dump()));
    }
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for a word that is not a number, so such an ORDERS fails the check below and
    // prints the usage.
    const int orders = argc > 1 ? atoi(argv[1]) : 1000;
    const int padding = argc > 2 ? atoi(argv[2]) : 0;
    const QString host = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
    if (host.isEmpty() || orders < 1 || padding < 0) {
        std::fprintf(stderr, "usage: FIRESTORE_EMULATOR_HOST=127.0.0.1:PORT bench_listen_targets [ORDERS] [PADDING]\n");
        return 2;
    }
    // The process id in the project name keeps the documents of one run apart from those an
    // earlier run left in the same emulator.
    EmulatorRest rest(host, QStringLiteral("probe-%1").arg(QCoreApplication::applicationPid()));
    std::vector<std::pair<QString, RestJson>> seed;
    // Runs on across orders, so item ids are unique in the whole seed: order 1000 gets 1 to 5,
    // order 1001 gets 6 to 10.
    int64_t itemId = 1;
    for (int i = 0; i < orders; ++i)
        for (int k = 0; k < 5; ++k, ++itemId)
            seed.push_back({QStringLiteral("orders/bench/orders/%1/items/%2").arg(1000 + i).arg(itemId), itemFields(itemId, 1000 + i)});
    // These lie under another parent and in a collection named docs, so no query here returns
    // them; they only make the database larger.
    for (int i = 0; i < padding; ++i)
        seed.push_back({QStringLiteral("padding/x/docs/%1").arg(i), itemFields(i, 0)});
    commit(rest, seed);

    std::vector<double> rq;
    for (int r = 0; r < 30; ++r) {
        QElapsedTimer t;
        t.start();
        // Each round asks for another order, so no query is repeated.
        rest.runQueryIds(QStringLiteral("orders/bench/orders/%1").arg(1000 + r),
                         RestJson{{"from", RestJson::array({{{"collectionId", "items"}}})},
                                  {"orderBy", RestJson::array({{{"field", {{"fieldPath", "created_on"}}}, {"direction", "ASCENDING"}}})}});
        rq.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(rq.begin(), rq.end());
    // With 30 sorted times this is the one at index 15, the upper of the two in the middle.
    std::printf("%d orders, %d padding: REST runQuery of one order's items: median %.1f ms\n", orders, padding, rq[rq.size() / 2]);

    for (const bool ordered : {true, false}) {
        // A new database for each round, so the second does not inherit the first one's targets.
        // It is declared before subs, and so outlives the subscriptions made from it.
        firestore::FirestoreDocumentDatabase db(DocumentDatabaseSettings{rest.projectId(), QStringLiteral("(default)"), host, false, {}});
        QObject ctx;
        int done = 0;
        std::vector<std::unique_ptr<DocumentSubscription>> subs;
        QElapsedTimer t;
        std::vector<qint64> marks;
        // Started before the first listen(), so the totals include the time spent adding the
        // targets.
        t.start();
        for (int i = 0; i < orders; ++i) {
            CollectionQuery q;
            q.parentPath = QStringLiteral("orders/bench/orders/%1").arg(1000 + i);
            q.collectionId = QStringLiteral("items");
            if (ordered)
                q.orderBy.push_back({QStringLiteral("created_on"), false});
            subs.push_back(db.listen(q, &ctx, [&](const std::vector<StoredDocument> &d) {
                // Only a snapshot with all five seeded items counts; an empty or partial one adds
                // nothing.
                done += d.size() == 5;
                // Notes the time at every tenth of the targets, at each 100 for 1000 orders. Below
                // ten orders the division gives 0, and max() keeps the remainder from dividing by
                // it.
                if (done % std::max(1, orders / 10) == 0)
                    marks.push_back(t.elapsed());
            }, [](const QString &) {}));
        }
        // Gives up after two minutes. The round is then printed as INCOMPLETE and the program goes
        // on.
        const bool ok = waitUntil([&] { return done >= orders; }, 120000);
        std::printf("  %d item targets on one stream, %s: %s in %.2f s (%.1f ms a target)\n", orders,
                    ordered ? "ordered by created_on" : "unordered", ok ? "all current" : "INCOMPLETE", t.elapsed() / 1000.0,
                    t.elapsed() / double(orders));
        std::printf("    current after each tenth (ms):");
        for (const qint64 m : marks)
            std::printf(" %lld", static_cast<long long>(m));
        std::printf("\n");
    }
    return 0;
}
