// bench_orders_screen [--orders N] [--changes N] [--width W]
//
// Runs offscreen (QT_QPA_PLATFORM=offscreen is set when unset). Lists N live
// orders of 5 items each on the Orders tab, fed by the in-memory document
// database, with 500 products held in memory as the menu would. Prints:
//  - the time from a snapshot in which one order changed to the screen
//    having repainted that order's card (median, max over the changes);
//  - the process's peak resident memory (VmHWM).
#include "app/models/firestore_value.h"
#include "app/models/product.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/orders/order_card.h"
#include "app/screens/orders/orders_screen.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/widgets/animations.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/live/fake_document_database.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The middle segment is the slug main puts into the session preferences, and the item paths repeat
// it.
const QString kOrders = QStringLiteral("orders/acme/orders");

// The creation time steps back one minute per id from a fixed base, so id 1 is the newest order,
// at 1,769,999,940,000 ms. As nothing here reads the clock, building the same id again changes
// only the status.
StoredDocument orderDoc(int64_t id, const QString &status)
{
    Json d = Json::object();
    d["id"] = id;
    d["order_number"] = id;
    d["organization_id"] = 1;
    d["user_name"] = "Guest";
    d["status"] = status.toStdString();
    d["order_type"] = "table";
    d["table_number"] = "05";
    d["total_amount"] = 250.0;
    d["created_on"] = FirestoreValue::timestamp(Timestamp::fromMillis(1'770'000'000'000 - id * 60'000));
    return {QString::number(id), QStringLiteral("orders/acme/orders/%1").arg(id), d};
}

// The remainder keeps product ids within 0 to 499, the ids main gives its products: item 500, the
// first of order 50, refers to product 0.
StoredDocument itemDoc(int64_t id, int64_t orderId)
{
    Json d = Json::object();
    d["id"] = id;
    d["order_id"] = orderId;
    d["product_id"] = id % 500;
    d["product_name"] = "Masala Dosa";
    d["status"] = "placed";
    d["quantity"] = 1;
    d["unit_price"] = 50.0;
    d["line_total"] = 50.0;
    d["created_on"] = FirestoreValue::timestamp(Timestamp::fromMillis(1'770'000'000'000 - orderId * 60'000));
    return {QString::number(id), QStringLiteral("orders/acme/orders/%1/items/%2").arg(orderId).arg(id), d};
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Takes the number out of the line by dropping the six-character label, trimming the padding and
// keeping the text before the unit. Returns -1 when the file can't be opened or has no such line.
long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int orderCount = 1000;
    int changes = 50;
    int width = 1300;
    // Options are read in pairs, so an unknown one is skipped together with its value and a last
    // option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        if (a == "--orders") orderCount = atoi(argv[i + 1]);
        else if (a == "--changes") changes = atoi(argv[i + 1]);
        else if (a == "--width") width = atoi(argv[i + 1]);
    }
    Animations::setEnabled(false);

    // Handed to no provider or screen; these products only add to the memory figure printed at the
    // end.
    std::vector<Product> menu(500);
    for (int i = 0; i < 500; ++i) {
        menu[i].id = i;
        menu[i].productName = QStringLiteral("Product %1 with a fairly long name").arg(i);
        menu[i].description = QStringLiteral("A description of the dish, a sentence or two long, as menus have.");
        menu[i].variants = {Json{{"label", "Half"}, {"price", 60}}, Json{{"label", "Full"}, {"price", 110}}};
    }

    // Declared ahead of the providers that take their addresses, so they are destroyed after them.
    FakeDocumentDatabase db;
    FakeBackendCalls backend;
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("acme");
    prefs.orgId = 1;
    RecordingNotificationSink sink;
    OrderProvider orders(&db, &backend, &prefs, &sink);
    TableProvider tables(&db, &backend, &prefs);
    QCoro::waitFor(orders.initialize(1));

    // Order id sits at index id - 1, which the change loop relies on when it replaces a document.
    std::vector<StoredDocument> docs;
    for (int64_t id = 1; id <= orderCount; ++id)
        docs.push_back(orderDoc(id, QStringLiteral("accepted")));
    db.push(kOrders, docs);
    for (int64_t id = 1; id <= orderCount; ++id) {
        std::vector<StoredDocument> items;
        // Ten ids are set aside per order, so items never collide: order 1 has 10 to 14, order 2
        // has 20 to 24.
        for (int k = 0; k < 5; ++k)
            items.push_back(itemDoc(id * 10 + k, id));
        db.push(QStringLiteral("orders/acme/orders/%1/items").arg(id), items);
    }

    OrdersScreen screen(orders, tables, nullptr, {});
    screen.resize(width, 900);
    screen.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    std::printf("orders %d, cards built %d, columns %d\n", orderCount, screen.builtCardCount(), screen.columns());

    std::vector<double> ms;
    // Time from the push to the first changed signal, or -1 for a change that raised none.
    std::vector<double> holderMs;
    std::vector<double> cpu;  // CPU time of the whole process (all threads) over the same span  // of which: the order holder applying the snapshot
    QElapsedTimer t;
    double notifiedAt = -1;
    int notifications = 0;
    // Connected after the initial load, so only signals from the measured changes count. The first
    // signal of each change sets the time; later ones only add to the count.
    QObject::connect(&orders, &OrderProvider::changed, [&] {
        ++notifications;
        if (notifiedAt < 0)
            notifiedAt = t.nsecsElapsed() / 1e6;
    });
    // Changes 0 to 2 turn orders 1 to 3 to paid, changes 3 to 5 turn them back to accepted, and so
    // on, so each push really alters its order.
    for (int c = 0; c < changes; ++c) {
        // Change one of the visible orders.
        const int64_t id = 1 + (c % 3);
        // Each change flips the order between accepted and paid.
        const QString status = (c / 3) % 2 ? QStringLiteral("accepted") : QStringLiteral("paid");
        docs[id - 1] = orderDoc(id, status);
        OrderCard *card = screen.cardFor(id);
        // Read before the push, because the update may repaint this card or put another in its
        // place.
        const int before = card ? card->paintCount() : 0;
        // Cleared before the push, so that a signal raised during the push itself is still
        // recorded.
        notifiedAt = -1;
        const double cpuStart = cpuMs();
        t.start();
        db.push(kOrders, docs);
        // Done when the order's card shows the new status and has painted
        // since (a card made anew counts from its first paint).
        auto done = [&] {
            OrderCard *now = screen.cardFor(id);
            // The same card must pass its earlier count, so one at 4 paints needs a fifth, while a
            // replacement needs just one.
            return now && now->data().order.status == status && now->paintCount() > (now == card ? before : 0);
        };
        // This call doesn't wait for events, so the loop spins, and the CPU figure includes that
        // polling.
        while (!done() && t.elapsed() < 5000)
            app.processEvents();
        if (!done())
            std::printf("change %d: card %lld not repainted\n", c, static_cast<long long>(id));
        // A change that ran out of time is recorded too, at 5000 ms or more, and so shows up in
        // the maximum.
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - cpuStart);
        holderMs.push_back(notifiedAt);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("change %d: %.2f ms\n", c, ms.back());
    }
    // Sorting waits until the loop is over because the verbose output reads the latest sample from
    // the back. Afterwards the back is the maximum and the middle index the median, the upper of
    // the two middle values for an even count (index 25 of 50). Each list is sorted by itself, so
    // equal indexes no longer mean the same change.
    std::sort(ms.begin(), ms.end());
    std::sort(holderMs.begin(), holderMs.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("process CPU time over that span: median %.2f ms\n", cpu[cpu.size() / 2]);
    std::printf("notifications per change: %.1f\n", notifications / double(changes));
    std::printf("of which the order holder applying the snapshot until it notifies: median %.2f ms\n", holderMs[holderMs.size() / 2]);
    std::printf("snapshot with one changed order -> card repainted: median %.2f ms, max %.2f ms (%d changes)\n",
                ms[ms.size() / 2], ms.back(), changes);
    std::printf("peak RSS: %.1f MB (500 products, %d orders of 5 items)\n", peakRssKb() / 1024.0, orderCount);
    return menu.size() == 500 ? 0 : 1;
}
