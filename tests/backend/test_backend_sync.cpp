// The back end and Cloud Firestore stay one: writes made while Cloud
// Firestore cannot be reached are kept and sent when it comes back, and a
// document Cloud Firestore refuses does not keep the others out.
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

// A TCP relay in front of the emulator: taking it down is an outage of Cloud
// Firestore as the back end sees it (connections refused, those open cut),
// while the emulator keeps its documents. Runs in the test's event loop,
// which every wait below spins.
class Relay : public QObject
{
public:
    // The target is a "host:port" string; up() splits it at the colon for each connection it
    // relays.
    explicit Relay(const QString &target) : m_target(target) {}

    // The first call listens on port 0, so the system picks a free port, which is then kept in
    // m_port. A call after down() asks for that same port again, so the address the back end was
    // started with becomes reachable once more. Returns false if the port cannot be taken.
    bool up()
    {
        if (!m_server.listen(QHostAddress::LocalHost, m_port)) return false;
        m_port = m_server.serverPort();
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *in = m_server.nextPendingConnection()) {
                // The outgoing socket is a child of the incoming one, so deleting the incoming
                // socket frees both.
                auto *out = new QTcpSocket(in);
                const QStringList hp = m_target.split(QLatin1Char(':'));
                out->connectToHost(hp[0], quint16(hp[1].toInt()));
                // The back end may send its request before the connection to the emulator stands.
                // Those bytes are left in the incoming socket's buffer, and the connected handler
                // below forwards them; without it a request that arrived early would stay there.
                QObject::connect(in, &QTcpSocket::readyRead, out, [in, out]() {
                    if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
                });
                QObject::connect(out, &QTcpSocket::connected, in, [in, out]() { out->write(in->readAll()); });
                QObject::connect(out, &QTcpSocket::readyRead, in, [in, out]() { in->write(out->readAll()); });
                QObject::connect(out, &QTcpSocket::disconnected, in, [in]() { in->disconnectFromHost(); });
                QObject::connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                m_open.push_back(in);
            }
        });
        return true;
    }
    // Cuts the relay as an outage would: new connections are refused and open ones dropped at
    // once. The port number stays in m_port for the next up().
    void down()
    {
        m_server.close();
        // Each up() connects a new handler, so the old one has to go or they would pile up with
        // every outage.
        QObject::disconnect(&m_server, nullptr, this, nullptr);
        // Sockets that closed earlier have been deleted and their QPointer reads null. The abort
        // only schedules deletion through deleteLater, so no socket disappears while its turn in
        // the loop lasts.
        for (const QPointer<QTcpSocket> &s : m_open)
            if (s) s->abort();
        m_open.clear();
    }
    // Meaningful only after the first up(); until then the port is 0.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QString m_target;
    QTcpServer m_server;
    quint16 m_port = 0;
    std::vector<QPointer<QTcpSocket>> m_open;
};

// Checks the condition first, then the time, so a condition that already holds succeeds without
// waiting. It is called repeatedly and must bear that. Processing events between checks is what
// lets the relay, which lives in this thread, move any bytes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// Every order of the report against its document and its item documents.
std::string differences(const LocalBackend &backend, const FirestoreRest &fs, const QString &token)
{
    // One entry is added per mismatch, so an empty string means that every order in the report
    // agrees with its documents.
    std::string diff;
    const TestJson report = backend.call("GET", QStringLiteral("orders/report/"), nullptr, token).json();
    for (const TestJson &o : report.value("orders", TestJson::array())) {
        const QString path = QStringLiteral("orders/demo/orders/%1").arg(o["id"].get<qint64>());
        const auto doc = fs.get(path);
        if (!doc) {
            diff += path.toStdString() + " missing; ";
            continue;
        }
        const TestJson f = FirestoreRest::plain((*doc)["fields"]);
        if (f["status"] != o["status"]) diff += path.toStdString() + " status; ";
        // The report gives the amount as text with two decimals and the document as a number, so
        // the number is formatted first: 320 becomes "320.00".
        if (QString::number(f["final_amount"].get<double>(), 'f', 2).toStdString() != o["final_amount"].get<std::string>())
            diff += path.toStdString() + " final_amount; ";
        if (f["items_count"] != o["items_count"]) diff += path.toStdString() + " items_count; ";
        const auto items = fs.list(path + QStringLiteral("/items"));
        if (items.size() != o["items"].size()) diff += path.toStdString() + " items; ";
        // Items are paired by id, so the order in which either side lists them does not matter.
        for (const TestJson &item : items) {
            const TestJson i = FirestoreRest::plain(item["fields"]);
            for (const TestJson &r : o["items"])
                if (r["id"] == i["id"] && r["status"] != i["status"]) diff += path.toStdString() + " item status; ";
        }
    }
    return diff;
}

TEST(BackendFirestoreSync, WritesMadeDuringAnOutageReachCloudFirestoreWhenItReturns)
{
    const QString emulator = firestoreEmulatorHost();
    ASSERT_FALSE(emulator.isEmpty()) << "the firestore fixture is not running";
    // The relay has to be up before the back end is configured, because host() needs the port.
    // Being declared first, it also outlives the back end.
    Relay relay(emulator);
    ASSERT_TRUE(relay.up());
    LocalBackendOptions options;
    options.firestoreHost = relay.host();
    // Both limits are far below the 60 seconds waitUntil allows by default, leaving room for many
    // attempts.
    options.extraArgs = {QStringLiteral("--firestore-retry-max-ms"), QStringLiteral("300"), QStringLiteral("--firestore-timeout-ms"),
                         QStringLiteral("5000")};
    LocalBackend backend(options);
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    FirestoreRest fs(backend.firestoreProject());
    const QString staff = backend.signIn(QStringLiteral("9123456780"));
    ASSERT_FALSE(staff.isEmpty());
    const TestJson tableSale = {{"items", {{{"product_id", 1}, {"quantity", 2}}}}, {"walk_in", false}, {"table_narrative", "Table 02"}};
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), tableSale, staff).status, 201);
    // Read without waiting: while the connection stands, the document must exist once the bill is
    // answered. The checks below also rely on this first order having id 101.
    ASSERT_TRUE(fs.get(QStringLiteral("orders/demo/orders/101")).has_value());

    relay.down();
    // The restaurant keeps working: every change is answered and kept.
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/101/update_status/"), {{"status", "accepted"}}, staff).status, 200);
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"),
                           {{"items", {{{"product_id", 6}}}}, {"walk_in", false}, {"table_narrative", "Table 02"}}, staff).status, 201);
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 12}}}}, {"walk_in", true}}, staff).status, 201);
    EXPECT_FALSE(fs.get(QStringLiteral("orders/demo/orders/102")).has_value());
    // Proves the outage took effect. If nothing differed here, the wait below would succeed at
    // once and show nothing about catching up.
    EXPECT_NE(differences(backend, fs, staff), "");

    // Cloud Firestore back: the back end catches up by itself, no request, no restart.
    ASSERT_TRUE(relay.up());
    EXPECT_TRUE(waitUntil([&]() { return differences(backend, fs, staff).empty(); })) << differences(backend, fs, staff);
    // The position in the listing is an assumption, so the table number is checked before the
    // order status.
    const TestJson table = FirestoreRest::plain(fs.list(QStringLiteral("tables/demo/tables"))[2]["fields"]);
    EXPECT_EQ(table["table_number"], "02");
    EXPECT_EQ(table["active_order_status"], "accepted");

    // What is still owed survives a restart too: down again, change, restart, up.
    relay.down();
    // The restart comes while the relay is still down, so the new process must start without Cloud
    // Firestore, and the "paid" status can only come from what was stored on disk.
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/101/update_status/"), {{"status", "paid"}}, staff).status, 200);
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    ASSERT_TRUE(relay.up());
    EXPECT_TRUE(waitUntil([&]() { return differences(backend, fs, staff).empty(); })) << differences(backend, fs, staff);
}

// Bad records are put straight into the stopped back end's database and Cloud Firestore is
// emptied, so the next start has to write all documents again and meet the bad ones on the way.
TEST(BackendFirestoreSync, StartUpSkipsADocumentCloudFirestoreRefusesAndWritesTheRest)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    FirestoreRest fs(backend.firestoreProject());
    ASSERT_TRUE(fs.available()) << "the firestore fixture is not running";
    backend.stop();
    {
        // A restaurant whose slug makes no valid document path, stored before
        // the demo's records are synchronised (organization 0 comes first).
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inject"));
        db.setDatabaseName(backend.dataDir() + QStringLiteral("/backend.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The slash adds a segment to the path: tables/bad/slug/tables/0 has five, while a
        // document path needs an even number, as in tables/demo/tables/1 with four.
        ASSERT_TRUE(q.exec(QStringLiteral(R"(INSERT INTO records (kind, id, data) VALUES ('organizations', 0, '{"id": 0, "slug": "bad/slug", "organization_name": "Bad"}'))")));
        ASSERT_TRUE(q.exec(QStringLiteral(R"(INSERT INTO records (kind, id, data) VALUES ('tables', 0, '{"id": 0, "organization": 0, "table_number": "X", "created_on": "2026-01-01T00:00:00.000000Z", "updated_on": "2026-01-01T00:00:00.000000Z"}'))")));
        // Fails differently from the table above: its table id is text, and the log is expected to
        // report it as skipped rather than refused.
        ASSERT_TRUE(q.exec(QStringLiteral(R"(INSERT INTO records (kind, id, data) VALUES ('reservations', 0, '{"id": 0, "organization": 1, "table_ids": ["not a number"]}'))")));
        db.close();
    }
    // The block above ends first so that the database handle and the query are gone; Qt warns
    // about a connection still in use if it is removed earlier.
    QSqlDatabase::removeDatabase(QStringLiteral("inject"));
    ASSERT_TRUE(fs.wipe());
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    // Counted without waiting, so the documents must be written by the time the restart returns.
    EXPECT_EQ(fs.list(QStringLiteral("tables/demo/tables")).size(), 7u);
    EXPECT_EQ(fs.list(QStringLiteral("reservations/demo/reservations")).size(), 2u);
    // The log shows that both bad records were really met; the counts alone would also hold if
    // they had never been read.
    EXPECT_TRUE(backend.logText().contains(QStringLiteral("refused tables/bad/slug/tables/0"))) << backend.logText().toStdString();
    EXPECT_TRUE(backend.logText().contains(QStringLiteral("Skipping reservation 0"))) << backend.logText().toStdString();
    EXPECT_FALSE(backend.signIn().isEmpty());
}

}  // namespace
