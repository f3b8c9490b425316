// The local back end holds up against what goes wrong around it: bills sent
// twice or whose answer was lost, times and lists Cloud Firestore cannot
// take, a Cloud Firestore that lost its documents, staff reaching for owner
// actions, clients that hold the server's memory or connections, and stored
// records it cannot read.
#include "tests/support/firestore_rest.h"
#include "tests/shell/wait.h"
#include "tests/support/local_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace quorvel::test;

namespace {

// Passes extra command line arguments to the back end and leaves its other options at their
// defaults. The tests use it to shorten time-outs and lower limits, so that these are reached
// within seconds.
LocalBackendOptions withArgs(const QStringList &args)
{
    LocalBackendOptions options;
    options.extraArgs = args;
    return options;
}

// Builds the request itself because it has to carry an Idempotency-Key header. The same key with
// the same bill is how a till asks again about a sale whose answer it did not get.
HttpResult postBill(const LocalBackend &b, const TestJson &bill, const QString &token, const QByteArray &key)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}, {"Authorization", "Token " + token.toUtf8()}};
    // An empty key leaves the header out altogether, which is a different case from sending a key
    // that is too short.
    if (!key.isEmpty()) headers.append({"Idempotency-Key", key});
    return httpCall("POST", b.apiUrl(QStringLiteral("demo"), QStringLiteral("orders/quick_bill/")), QByteArray::fromStdString(bill.dump()),
                    headers, 15000);
}

int orderCount(const LocalBackend &b, const QString &token)
{
    // -1 when the answer holds no total, so a failed report cannot pass for a count the tests
    // expect.
    return b.call("GET", QStringLiteral("orders/report/"), nullptr, token).json().value("total_orders", -1);
}

// A raw connection to the back end, for requests no well-behaved client sends.
class RawClient
{
public:
    // Connects at once and blocks for up to 10 seconds. A failure is kept in connected() and not
    // reported here, since a constructor cannot end the test.
    explicit RawClient(const LocalBackend &b)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(QUrl(b.baseUrl()).port()));
        m_connected = m_socket.waitForConnected(10000);
    }
    bool connected() const { return m_connected; }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // No event loop runs while a test is in its own code, so the write has to be pushed out by
        // waiting for it; otherwise the bytes could stay in the socket's buffer.
        m_socket.waitForBytesWritten(10000);
    }
    // What has arrived once the server answered (or closed), waiting at most timeoutMs.
    QByteArray answer(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // Stops at the empty line that ends the response head, at a closed connection or at the
        // deadline. The status line is complete by then, but the body may not be. What was
        // received is kept, so a second call starts from the earlier bytes.
        while (!m_received.contains("\r\n\r\n") && m_socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
            // Waits in slices of 100 ms, so that the deadline and a closed connection are looked
            // at again between them.
            m_socket.waitForReadyRead(100);
            m_received += m_socket.readAll();
        }
        // Collects what arrived together with the closing of the connection, when the loop has
        // already ended.
        m_received += m_socket.readAll();
        return m_received;
    }
    // For a test that reads by itself. Bytes taken from the socket this way do not turn up in
    // answer().
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    bool m_connected = false;
    QByteArray m_received;
};

// One shared bill, so that repeated posts have the same content. Under one key, a bill that
// differs is refused and not answered with the earlier order.
const TestJson kWalkIn = {{"items", {{{"product_id", 12}, {"quantity", 1}}}}, {"walk_in", true}};

// ------------------------------------------------------------------ one bill per key

TEST(BackendBills, ARepeatedKeyAnswersTheOrderAlreadyMadeAndMakesNoOther)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString staff = backend.signIn(QStringLiteral("9123456780"));
    ASSERT_FALSE(staff.isEmpty());

    const HttpResult first = postBill(backend, kWalkIn, staff, "bill-0001-aaaa");
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    const HttpResult again = postBill(backend, kWalkIn, staff, "bill-0001-aaaa");
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.json(), first.json()) << "the same answer, the same order";
    EXPECT_EQ(orderCount(backend, staff), 1);

    // The rows run in order against the same back end, so the orders column is a running total:
    // the three refused rows leave it at 1, then each sale adds one up to 4.
    const struct {
        const char *what;
        TestJson bill;
        QByteArray key;
        int status;
        int orders;  // after the call
    } cases[] = {
        {"the key with another bill", {{"items", {{{"product_id", 12}, {"quantity", 2}}}}, {"walk_in", true}}, "bill-0001-aaaa", 422, 1},
        {"a key too short", kWalkIn, "x", 400, 1},
        {"a key with a space", kWalkIn, "bill 0002 bbbb", 400, 1},
        {"a new key", kWalkIn, "bill-0002-bbbb", 201, 2},
        {"no key: every call is a sale", kWalkIn, "", 201, 3},
        {"no key again", kWalkIn, "", 201, 4},
    };
    for (const auto &c : cases) {
        const HttpResult r = postBill(backend, c.bill, staff, c.key);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
        EXPECT_EQ(orderCount(backend, staff), c.orders) << c.what;
    }
    // A refused bill keeps no key: the same key serves once the bill is right.
    const TestJson unknown = {{"items", {{{"product_id", 99999}}}}, {"walk_in", true}};
    // The key is first used with a bill that is refused. Had it been remembered, the different
    // bill sent next under the same key would get 422 and not 201.
    EXPECT_EQ(postBill(backend, unknown, staff, "bill-0003-cccc").status, 400);
    EXPECT_EQ(postBill(backend, kWalkIn, staff, "bill-0003-cccc").status, 201);
    // One order from the first pair, three from the table and the one just made.
    EXPECT_EQ(orderCount(backend, staff), 5);
}

TEST(BackendBills, ABillStoredByABackEndThatDiedBeforeAnsweringIsAnsweredAfterTheRestart)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    // The fault strikes once, after the bill is stored and before it is answered. That is the
    // moment when the caller cannot know whether the sale was made.
    backend.addFault({{"path", "orders/quick_bill/"}, {"die_after_commit", true}, {"times", 1}});
    const HttpResult lost = postBill(backend, kWalkIn, owner, "bill-lost-0001");
    EXPECT_EQ(lost.status, 0) << "no answer came: " << lost.body.toStdString();
    // The process must be gone before it is started again; the lost answer can reach this side
    // earlier than the end of the process.
    ASSERT_TRUE(waitUntil([&] { return !backend.isRunning(); }, 10000));
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    // The token from before the restart is used again, so sessions have to outlive the process
    // just as the bill does.
    EXPECT_EQ(orderCount(backend, owner), 1) << "the bill was stored before the back end died";

    const HttpResult retry = postBill(backend, kWalkIn, owner, "bill-lost-0001");
    ASSERT_EQ(retry.status, 201) << retry.body.toStdString();
    // 101 is the number the stored bill got before the process died. Getting it back shows that
    // the key was stored along with the order.
    EXPECT_EQ(retry.json()["order_id"], 101);
    EXPECT_EQ(orderCount(backend, owner), 1) << "the retry sold the bill a second time";

    // Dropped after storing, the back end alive. Qt's network layer sends the
    // POST again by itself when the connection closes without an answer; the
    // key makes that second arrival (and the caller's own retry) harmless.
    backend.clearRequests();
    backend.addFault({{"path", "orders/quick_bill/"}, {"drop_after_commit", true}, {"times", 1}});
    const HttpResult dropped = postBill(backend, kWalkIn, owner, "bill-drop-0002");
    // Counts how often the bill reached the back end. The list was cleared just before, so the
    // posts of the first half do not count.
    int arrivals = 0;
    for (const TestJson &r : backend.requests())
        arrivals += r.value("path", std::string()) == "orders/quick_bill/" ? 1 : 0;
    std::printf("the dropped bill arrived %d time(s); the caller saw status %d\n", arrivals, dropped.status);
    // Either outcome is allowed. With an answer, the bill must have arrived twice and the second
    // arrival must have been given order 102; with none, status 0 stands and the retry below has
    // to bring the number.
    if (dropped.status != 0) {
        EXPECT_EQ(arrivals, 2) << "answered, so sent again by the network layer";
        EXPECT_EQ(dropped.json()["order_id"], 102);
    }
    EXPECT_EQ(postBill(backend, kWalkIn, owner, "bill-drop-0002").json()["order_id"], 102);
    EXPECT_EQ(orderCount(backend, owner), 2);
}

// ------------------------------------------------------------------ what Cloud Firestore can hold

TEST(BackendReservations, TimesOutsideTheYearsCloudFirestoreHoldsAreRefusedAndTablesStayWritten)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const FirestoreRest fs(backend.firestoreProject());
    // Required here and not passed over, because the test is about what ends up in Cloud
    // Firestore.
    ASSERT_TRUE(fs.available()) << "the firestore fixture is not running";
    const QString staff = backend.signIn(QStringLiteral("9123456780"));
    auto reservation = [](const char *from, const char *till) {
        return TestJson{{"table_ids", {3}}, {"user", "Guest"}, {"reservation_from", from}, {"reservation_till", till}};
    };
    // The limits apply to the time in UTC, not to the year as written. 00:00+05:30 on the first
    // day of year 1 is 18:30 the day before, in year 0, while 06:00+05:30 is 00:30 on that same
    // day and fits. At the other end, 20:00-05:00 on the last day of 9999 is already 01:00 in year
    // 10000.
    const struct {
        const char *from;
        const char *till;
        int status;
    } cases[] = {
        {"0001-01-01T00:00:00+05:30", "0001-01-01T02:00:00+05:30", 400},  // year 0 in UTC
        {"9999-12-31T20:00:00-05:00", "9999-12-31T23:00:00-05:00", 400},  // year 10000 in UTC
        {"0001-01-01T06:00:00+05:30", "0001-01-01T08:00:00+05:30", 201},  // year 1 in UTC
        {"9999-12-31T10:00:00Z", "9999-12-31T12:00:00Z", 201},
    };
    for (const auto &c : cases) {
        const HttpResult r = backend.call("POST", QStringLiteral("reservations/"), reservation(c.from, c.till), staff);
        EXPECT_EQ(r.status, c.status) << c.from << ": " << r.body.toStdString();
    }
    // Many reservations on one table: its document lists the soonest 50 only,
    // and it is still written after each one.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(1);
    // Makes the list heavy as well as long: fifty entries with this text come to 95,000 letters in
    // one table document.
    const std::string longText(1900, 'x');
    // One reservation an hour, each lasting half an hour, so the sixty on table 3 do not overlap
    // and none is refused as a clash.
    for (int i = 0; i < 60; ++i) {
        TestJson r = reservation("", "");
        r["reservation_from"] = start.addSecs(3600 * i).toString(Qt::ISODate).toStdString();
        r["reservation_till"] = start.addSecs(3600 * i + 1800).toString(Qt::ISODate).toStdString();
        r["special_requests"] = longText;
        ASSERT_EQ(backend.call("POST", QStringLiteral("reservations/"), r, staff).status, 201) << i;
    }
    TestJson table;
    // Polls until the document has its fifty entries. The table variable keeps the last copy read,
    // which serves both the failure message and the check that follows.
    ASSERT_TRUE(waitUntil([&] {
        const auto doc = fs.get(QStringLiteral("tables/demo/tables/3"));
        if (!doc) return false;
        table = FirestoreRest::plain((*doc)["fields"]);
        return table["upcoming_reservations"].size() == 50u;
    }, 60000)) << table.dump().substr(0, 500);
    // The first 13 characters are the date and the hour, as in "2026-12-01T10", so a different way
    // of writing the seconds does not matter. The reservation of year 9999 was made before these
    // sixty and still must not come first.
    EXPECT_EQ(table["upcoming_reservations"][0]["reservation_from"].get<std::string>().substr(0, 13),
              start.toString(Qt::ISODate).toStdString().substr(0, 13))
        << "the soonest come first";
    EXPECT_FALSE(backend.logText().contains(QStringLiteral("refused"))) << backend.logText().toStdString();
}

TEST(BackendFirestoreSync, CloudFirestoreThatLostItsDocumentsGetsThemAgainWithoutARestart)
{
    // Looks every 200 ms whether the documents are still there, so the loss is noticed soon after
    // the wipe.
    LocalBackend backend(withArgs({QStringLiteral("--firestore-check-ms"), QStringLiteral("200")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const FirestoreRest fs(backend.firestoreProject());
    ASSERT_TRUE(fs.available()) << "the firestore fixture is not running";
    const QString owner = backend.signIn();
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), kWalkIn, owner).status, 201);
    // The starting state: the seven demo tables are in Cloud Firestore before the wipe, so finding
    // seven later means they were written again.
    ASSERT_EQ(fs.list(QStringLiteral("tables/demo/tables")).size(), 7u);

    // As after an emulator restart: everything gone. (No check that it is
    // empty: the back end may have written it all again by then.)
    ASSERT_TRUE(fs.wipe());
    EXPECT_TRUE(waitUntil([&] {
        return backend.logText().contains(QStringLiteral("Cloud Firestore lost the back end's documents"));
    }, 60000)) << backend.logText().toStdString();
    // Looks at three kinds of documents, the tables, the order made before the wipe and the two
    // reservations, so restoring just one kind is not enough.
    EXPECT_TRUE(waitUntil([&] {
        return fs.list(QStringLiteral("tables/demo/tables")).size() == 7u && fs.get(QStringLiteral("orders/demo/orders/101")).has_value()
            && fs.list(QStringLiteral("reservations/demo/reservations")).size() == 2u;
    }, 60000)) << backend.logText().toStdString();
    // And later changes still go through.
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), kWalkIn, owner).status, 201);
    // Read without waiting: the order's document is expected to be there by the time the bill has
    // been answered.
    EXPECT_TRUE(fs.get(QStringLiteral("orders/demo/orders/102")).has_value());
}

// ------------------------------------------------------------------ roles and catalogue bounds

TEST(BackendRoles, StaffCannotDeleteProductsOrCategoriesAndOrdersStayBounded)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    const QString staff = backend.signIn(QStringLiteral("9123456780"));
    const TestJson deleteProduct = {{"products", {{{"action", "delete"}, {"id", 1}}}}};
    // Sent first by staff and later, unchanged, by the owner. The same set passing then shows that
    // the 403 was about the role and not about the product.
    const HttpResult staffBulk = backend.call("POST", QStringLiteral("menu/bulk-update/"), deleteProduct, staff);
    EXPECT_EQ(staffBulk.status, 403) << staffBulk.body.toStdString();
    const HttpResult staffCategory = backend.call("DELETE", QStringLiteral("categories/1/"), nullptr, staff);
    EXPECT_EQ(staffCategory.status, 403) << staffCategory.body.toStdString();
    EXPECT_EQ(backend.call("GET", QStringLiteral("products/1/"), nullptr, staff).status, 200) << "still there";
    EXPECT_EQ(backend.call("GET", QStringLiteral("categories/1/"), nullptr, staff).status, 200) << "still there";
    // Staff still edit; the owner deletes.
    EXPECT_EQ(backend.call("PATCH", QStringLiteral("categories/1/"), {{"is_active", true}}, staff).status, 200);
    EXPECT_EQ(backend.call("POST", QStringLiteral("menu/bulk-update/"), deleteProduct, owner).status, 200);
    EXPECT_EQ(backend.call("DELETE", QStringLiteral("categories/1/"), nullptr, owner).status, 204);

    // Orders: a huge one is refused; the highest allowed leaves room for the next.
    const TestJson huge = {{"category_name", "Huge"}, {"order", 9223372036854775807LL}};
    EXPECT_EQ(backend.call("POST", QStringLiteral("categories/"), huge, owner).status, 400);
    EXPECT_EQ(backend.call("POST", QStringLiteral("menu/bulk-reorder/"), {{"categories", {{{"id", 2}, {"order", 9223372036854775807LL}}}}}, owner).status, 400);
    ASSERT_EQ(backend.call("POST", QStringLiteral("categories/"), {{"category_name", "Top"}, {"order", 1000000000}}, owner).status, 201);
    // No order is given, so the back end picks one. The highest in use is already 1000000000, and
    // simply adding one would give 1000000001, which it refuses from a caller.
    const HttpResult next = backend.call("POST", QStringLiteral("categories/"), {{"category_name", "Next"}}, owner);
    ASSERT_EQ(next.status, 201) << next.body.toStdString();
    EXPECT_GT(next.json()["order"].get<qint64>(), 0);
    EXPECT_LE(next.json()["order"].get<qint64>(), 1000000000);
}

// ------------------------------------------------------------------ connections and memory

TEST(BackendConnections, ALargeBodyWithoutAValidTokenIsRefusedBeforeItIsRead)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    for (const QByteArray &auth : {QByteArray(), QByteArray("Authorization: Token not-a-token\r\n")}) {
        RawClient raw(backend);
        ASSERT_TRUE(raw.connected());
        // Announces 20,000,000 bytes and sends none of them. A server that read the body before
        // checking the token would wait for it, and answer() would come back empty when its time
        // runs out.
        raw.send("POST /demo/api/upload-image/ HTTP/1.1\r\nHost: x\r\n" + auth
                 + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 20000000\r\n\r\n");
        // Only the head was sent: the refusal comes without the 20 MB.
        const QByteArray answer = raw.answer();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << answer.toStdString();
    }
    // Small sign-in bodies need no token, as before.
    EXPECT_FALSE(backend.signIn().isEmpty());
}

TEST(BackendConnections, MalformedLengthsTricklingBodiesAndTooManyConnectionsAreBounded)
{
    // One second of silence, two seconds for a whole request and six connections. The blocks below
    // each close their connections at the end, so that one check does not use up the places of the
    // next.
    LocalBackend backend(withArgs({QStringLiteral("--idle-timeout-ms"), QStringLiteral("1000"), QStringLiteral("--max-request-ms"),
                                   QStringLiteral("2000"), QStringLiteral("--max-connections"), QStringLiteral("6")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    {
        RawClient raw(backend);
        // Two lengths that disagree: the body {} fits the first, while the second would leave the
        // server waiting for 28 more bytes. It has to refuse and not choose one.
        raw.send("POST /_/api/organizations/send_otp/ HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 30\r\n\r\n{}");
        const QByteArray answer = raw.answer();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
    }
    {
        // One byte every half second never lets the idle time-out fire; the
        // request as a whole still has its limit.
        RawClient raw(backend);
        raw.send("POST /_/api/organizations/send_otp/ HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n");
        QByteArray answer;
        // At most 60 bytes are sent where 100 were announced, so the request cannot become
        // complete and the loop ends after about 30 seconds even if nothing is answered.
        for (int i = 0; i < 60 && raw.socket().state() == QAbstractSocket::ConnectedState; ++i) {
            raw.send(" ");
            raw.socket().waitForReadyRead(500);
            answer += raw.socket().readAll();
            if (answer.contains("\r\n\r\n")) break;
        }
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();
    }
    {
        // Held by pointer because a client contains a QTcpSocket, which can be neither copied nor
        // moved into a vector.
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < 6; ++i) {
            held.push_back(std::make_unique<RawClient>(backend));
            held.back()->send("GET");  // started, never finished
        }
        // The seventh connection is turned away before it has sent a byte, so the limit is applied
        // when it connects and not when a request arrives.
        RawClient extra(backend);
        const QByteArray answer = extra.answer();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.toStdString();
        // Destroying the clients closes their sockets. The server notices that in its own time,
        // hence the repeated sign-in below, which needs a free connection itself.
        held.clear();
        EXPECT_TRUE(waitUntil([&] { return !backend.signIn().isEmpty(); }, 30000)) << "the server serves again once they are gone";
    }
}

TEST(BackendConnections, RequestBytesHeldAcrossConnectionsAndCodeRequestsAcrossPhonesAreCapped)
{
    LocalBackend backend(withArgs({QStringLiteral("--max-buffered-bytes"), QStringLiteral("1000000"), QStringLiteral("--otp-send-total"),
                                   QStringLiteral("4")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();  // one code request
    // Announces 700,000 bytes while 600,000 are sent, so the server has to keep what it got and
    // wait. The token is valid, so the request is not turned away for that reason.
    const QByteArray head = "POST /demo/api/categories/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                            "Authorization: Token " + owner.toUtf8() + "\r\nContent-Length: 700000\r\n\r\n";
    RawClient first(backend);
    first.send(head + QByteArray(600000, ' '));  // held, waiting for the rest
    // Gives the server time to take in the first client's bytes, so that the second one is the one
    // that meets the limit.
    QThread::msleep(300);
    RawClient second(backend);
    // Either body fits under the limit of 1,000,000 by itself; together they come to 1,200,000.
    // The limit therefore has to be counted over all connections.
    second.send(head + QByteArray(600000, ' '));
    const QByteArray answer = second.answer();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.left(200).toStdString();

    const char *phones[] = {"9000000001", "9000000002", "9000000003", "9000000004"};
    int refused = 0;
    for (const char *phone : phones) {
        const HttpResult r = backend.call("POST", QStringLiteral("organizations/send_otp/"), {{"phone_number", phone}}, {}, QStringLiteral("_"));
        if (r.status == 429) ++refused;
        else EXPECT_EQ(r.status, 200) << r.body.toStdString();
    }
    // Four codes are allowed in total and the owner's sign-in above took one. Three of the phones
    // use up the rest and the fourth gets 429, although each number asked just once.
    EXPECT_EQ(refused, 1) << "four code requests in the window, whatever the phones";
}

// ------------------------------------------------------------------ stored records

TEST(BackendStoredData, AnUnreadableRecordIsLoggedAndSkippedAndTheRestIsServed)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const FirestoreRest fs(backend.firestoreProject());
    backend.stop();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inject"));
        db.setDatabaseName(backend.dataDir() + QStringLiteral("/backend.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The variants are a text where a list belongs, so the record is valid JSON that still
        // cannot be read as a product.
        ASSERT_TRUE(q.exec(QStringLiteral(R"(INSERT INTO records (kind, id, data) VALUES ('products', 900, '{"id": 900, "organization": 1, "product_name": "Broken", "variants": "oops"}'))")));
        // The organization is a text where the other records hold a number. Signing in goes
        // through the stored users, so one bad record there could have kept the owner out.
        ASSERT_TRUE(q.exec(QStringLiteral(R"(INSERT INTO records (kind, id, data) VALUES ('users', 900, '{"id": 900, "organization": "one", "phone_number": "9876543210", "role": "owner"}'))")));
        // This record is well formed; what is wrong is its time, which lies in year 0. It is on
        // table 3, whose document is looked at in the end.
        ASSERT_TRUE(q.exec(QStringLiteral(R"(INSERT INTO records (kind, id, data) VALUES ('reservations', 900, '{"id": 900, "organization": 1, "table_ids": [3], "user": "Old", "reservation_from": "0000-12-31T18:30:00.000000Z", "reservation_till": "0000-12-31T20:30:00.000000Z"}'))")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inject"));
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    const QString owner = backend.signIn();  // verify_otp lists the phone's accounts
    ASSERT_FALSE(owner.isEmpty()) << backend.logText().toStdString();
    const HttpResult products = backend.call("GET", QStringLiteral("products/"), nullptr, owner);
    EXPECT_EQ(products.status, 200) << products.body.toStdString();
    // The ten demo products without the broken one: it is left out of the count as well as the
    // list.
    EXPECT_EQ(products.json().value("count", 0), 10);
    EXPECT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), kWalkIn, owner).status, 201);
    EXPECT_TRUE(backend.logText().contains(QStringLiteral("Skipping unreadable stored record products/900")));
    EXPECT_TRUE(backend.logText().contains(QStringLiteral("Skipping unreadable stored record users/900")));
    // A stored time Cloud Firestore cannot hold leaves its table writable.
    if (fs.available()) {
        EXPECT_TRUE(fs.get(QStringLiteral("tables/demo/tables/3")).has_value());
        EXPECT_FALSE(backend.logText().contains(QStringLiteral("refused tables/demo/tables/3"))) << backend.logText().toStdString();
    }
}

}  // namespace
