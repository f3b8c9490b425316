// The orders holder on our Cloud Firestore client while another writer makes
// bursts of orders against the emulator: each burst creates orders one after
// another (or many at once), waits, and deletes them. The holder starts an
// item query for every new order while the burst's changes stream in, which
// is when the emulator can garble its answers; whatever happens on the wire,
// after every burst the holder lists exactly the orders that exist, and it
// never says the connection broke.
#include "app/providers/order_provider.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QThread>

#include <atomic>
#include <map>
#include <set>
#include <thread>

using namespace quorvel;
using namespace quorvel::test;

namespace {
int64_t nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

RestJson orderFields(int64_t id, int64_t createdMicros)
{
    return {{"id", fsInt(id)}, {"order_number", fsInt(id)}, {"organization_id", fsInt(1)}, {"status", fsString("placed")},
            {"user_name", fsString("Asha")}, {"total_amount", fsDouble(120)}, {"created_on", fsTimestampMicros(createdMicros)}};
}
RestJson itemFields(int64_t id, int64_t orderId, int64_t createdMicros)
{
    return {{"id", fsInt(id)}, {"order_id", fsInt(orderId)}, {"product_name", fsString("Tea")}, {"status", fsString("placed")},
            {"quantity", fsInt(1)}, {"unit_price", fsDouble(20)}, {"line_total", fsDouble(20)}, {"created_on", fsTimestampMicros(createdMicros)}};
}
QString orderPath(int64_t id) { return QStringLiteral("orders/acme/orders/%1").arg(id); }
QString itemPath(int64_t orderId, int64_t itemId) { return QStringLiteral("orders/acme/orders/%1/items/%2").arg(orderId).arg(itemId); }

// Runs `work(i)` for i in [0, count) on `threads` threads at once, each with
// its own connection to the emulator; true when every call returned true.
bool inParallel(const QString &host, const QString &project, int count, int threads,
                const std::function<bool(EmulatorRest &, int)> &work)
{
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            EmulatorRest rest(host, project);
            for (int i = next++; i < count; i = next++) {
                if (!work(rest, i))
                    ok = false;
            }
        });
    }
    for (auto &t : pool)
        t.join();
    return ok;
}

struct Burst {
    const char *what;
    int orders;
    int itemsPerOrder;
    bool parallel;  // every write at once instead of one after another
};

class ListenBurstTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = firestoreEmulatorHost();
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        rest = std::make_unique<EmulatorRest>(host, uniqueProjectId("burst"));
        ASSERT_TRUE(rest->clear());
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), host, false, {}});
        prefs.slug = QStringLiteral("acme");
        prefs.orgId = 1;
    }

    // Writes the burst's orders (and their items); returns the ids written.
    std::vector<int64_t> create(const Burst &b, int64_t firstId)
    {
        std::vector<int64_t> ids;
        for (int i = 0; i < b.orders; ++i)
            ids.push_back(firstId + i);
        auto writeOne = [&](EmulatorRest &r, int i) {
            const int64_t id = ids[static_cast<size_t>(i)];
            bool ok = r.putDocument(orderPath(id), orderFields(id, nowMicros()));
            for (int k = 0; k < b.itemsPerOrder; ++k)
                ok = r.putDocument(itemPath(id, id * 100 + k), itemFields(id * 100 + k, id, nowMicros())) && ok;
            return ok;
        };
        bool ok = true;
        if (b.parallel) {
            ok = inParallel(host, rest->projectId(), b.orders, 8, writeOne);
        } else {
            for (int i = 0; i < b.orders; ++i)
                ok = writeOne(*rest, i) && ok;
        }
        EXPECT_TRUE(ok) << "the writer could not write every order";
        return ids;
    }

    void remove(const Burst &b, const std::vector<int64_t> &ids)
    {
        auto deleteOne = [&](EmulatorRest &r, int i) {
            const int64_t id = ids[static_cast<size_t>(i)];
            bool ok = true;
            for (int k = 0; k < b.itemsPerOrder; ++k)
                ok = r.deleteDocument(itemPath(id, id * 100 + k)) && ok;
            return r.deleteDocument(orderPath(id)) && ok;
        };
        bool ok = true;
        if (b.parallel) {
            ok = inParallel(host, rest->projectId(), static_cast<int>(ids.size()), 8, deleteOne);
        } else {
            for (int i = 0; i < static_cast<int>(ids.size()); ++i)
                ok = deleteOne(*rest, i) && ok;
        }
        EXPECT_TRUE(ok) << "the writer could not delete every order";
    }

    // Settles the event loop for `ms` (snapshots keep arriving meanwhile).
    static void pause(int ms)
    {
        waitUntil([] { return false; }, ms);
    }

    QString host;
    std::unique_ptr<EmulatorRest> rest;
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    FixedSessionPreferences prefs;
    FakeBackendCalls backend;
    RecordingNotificationSink sink;
};

std::set<int64_t> listedIds(const OrderProvider &live)
{
    std::set<int64_t> out;
    for (const Order &o : live.orders())
        out.insert(o.id);
    return out;
}
}  // namespace

TEST_F(ListenBurstTest, TwentyBurstsLeaveExactlyTheOrdersThatExistAndNeverAConnectionError)
{
    OrderProvider live(db.get(), &backend, &prefs, &sink);
    // Every error the holder ever shows, as the screens would see it.
    std::vector<QString> errorsShown;
    QObject::connect(&live, &OrderProvider::changed, &live, [&] {
        if (live.error() && (errorsShown.empty() || errorsShown.back() != *live.error()))
            errorsShown.push_back(*live.error());
    });
    QCoro::waitFor(live.initialize(1));
    ASSERT_TRUE(waitUntil([&] { return !live.isFirstLoad(); }));

    const Burst kinds[] = {
        {"40 orders one after another", 40, 0, false},
        {"20 orders with items one after another", 20, 2, false},
        {"200 orders written at once", 200, 0, true},
    };
    const int connectionsBefore = db->listenConnections();
    int64_t nextId = 1;
    for (int round = 0; round < 20; ++round) {
        const Burst &b = kinds[round % 3];
        SCOPED_TRACE(QStringLiteral("burst %1: %2").arg(round + 1).arg(QLatin1String(b.what)).toStdString());
        const std::vector<int64_t> ids = create(b, nextId);
        nextId += b.orders;
        const std::set<int64_t> expected(ids.begin(), ids.end());
        pause(3000);
        ASSERT_TRUE(waitUntil([&] {
            if (listedIds(live) != expected)
                return false;
            for (const int64_t id : ids) {
                if (live.getOrderItems(id).size() != static_cast<size_t>(b.itemsPerOrder))
                    return false;
            }
            return true;
        }, 60000)) << listedIds(live).size() << " of " << expected.size() << " orders listed";
        ASSERT_TRUE(errorsShown.empty()) << errorsShown.front().toStdString();

        remove(b, ids);
        ASSERT_TRUE(waitUntil([&] { return live.orders().empty() && live.itemSubscriptionCount() == 0; }, 60000))
            << live.orders().size() << " orders still listed";
        ASSERT_TRUE(errorsShown.empty()) << errorsShown.front().toStdString();
    }
    // Whether the emulator garbled a stream this time, and how often the
    // client started over, is told for the record; it is not the point.
    std::printf("listen streams opened during the bursts: %d, given up as garbled: %d\n",
                db->listenConnections() - connectionsBefore, db->listenGarbles());
    EXPECT_FALSE(live.error().has_value());
}
