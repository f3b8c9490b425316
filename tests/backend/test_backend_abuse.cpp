// The local back end against a client that misbehaves: guessed one-time
// codes, hostile bodies, half-sent requests, a second instance on the same
// data folder, and a kill -9 in the middle of the day.
#include "tests/support/local_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace quorvel::test;

namespace {

// An empty token selects the "_" path segment used before sign-in, any other token the "demo"
// restaurant. The tests for codes and login therefore leave the token out.
HttpResult post(const LocalBackend &b, const QString &path, const TestJson &body, const QString &token = {})
{
    return b.call("POST", path, body, token, token.isEmpty() ? QStringLiteral("_") : QStringLiteral("demo"));
}

// Requests a code for the phone and returns the nonce that verify_otp needs with it. The status
// check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::string sendCode(LocalBackend &b, const std::string &phone)
{
    const HttpResult r = post(b, QStringLiteral("organizations/send_otp/"), {{"phone_number", phone}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json().value("nonce", "");
}

// Builds the options for a back end started with extra command line arguments, so a test can set
// the limits it wants to reach.
LocalBackendOptions withArgs(const QStringList &args)
{
    LocalBackendOptions options;
    options.extraArgs = args;
    return options;
}

// Returns a six-digit code that differs from the right one whatever that is: "123456" gives
// "000000", and "000000" itself gives "111111".
std::string wrongCode(const QString &right) { return right == QLatin1String("000000") ? "111111" : "000000"; }

// ------------------------------------------------------------------ one-time codes

TEST(BackendCodeGuessing, WrongCodesCountPerPhoneAcrossNoncesAndLockIt)
{
    // The send limit is raised to 20 so that it stays out of the way. This test asks for four
    // codes on the phone before the clock moves, so the 429 below has to come from the lock.
    LocalBackend backend(withArgs({QStringLiteral("--otp-fail-limit"), QStringLiteral("6"), QStringLiteral("--otp-send-limit"), QStringLiteral("20")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const std::string phone = "9876543210";
    // Three fresh nonces, two wrong codes each: six wrong codes lock the phone
    // although no nonce used up its own five tries.
    std::string nonce;
    // The nonce is declared outside the loop because the newest one is needed again after it.
    for (int n = 0; n < 3; ++n) {
        nonce = sendCode(backend, phone);
        // Each send makes a new code, so the wrong one is derived again from the latest. A fixed
        // guess could happen to be right.
        const std::string wrong = wrongCode(backend.latestCode(QString::fromStdString(phone)));
        for (int i = 0; i < 2; ++i) {
            const HttpResult r = post(backend, QStringLiteral("organizations/verify_otp/"), {{"phone_number", phone}, {"otp_code", wrong}, {"nonce", nonce}});
            // The sixth wrong code still gets the ordinary answer. The lock shows from the next
            // request on.
            EXPECT_EQ(r.json()["message"], "Invalid OTP");
        }
    }
    // Locked: even the right code of the newest nonce is refused, as the client's texts expect.
    const std::string right = backend.latestCode(QString::fromStdString(phone)).toStdString();
    // This nonce has seen two wrong codes and the code is right, so the refusal can only come from
    // the count kept for the phone.
    const HttpResult locked = post(backend, QStringLiteral("organizations/verify_otp/"), {{"phone_number", phone}, {"otp_code", right}, {"nonce", nonce}});
    EXPECT_EQ(locked.status, 400);
    EXPECT_EQ(locked.json()["message"], "Too many attempts");
    // The lock also stops new codes. Otherwise a client could go on guessing with a fresh nonce.
    const HttpResult send = post(backend, QStringLiteral("organizations/send_otp/"), {{"phone_number", phone}});
    EXPECT_EQ(send.status, 429);
    EXPECT_FALSE(send.header("Retry-After").isEmpty());
    // Another phone is not affected.
    EXPECT_FALSE(backend.signIn(QStringLiteral("9123456780")).isEmpty());

    // After the lock-out the phone signs in again.
    backend.setClock(QDateTime::currentDateTimeUtc().addSecs(16 * 60));
    EXPECT_FALSE(backend.signIn(QString::fromStdString(phone)).isEmpty());
}

TEST(BackendCodeGuessing, CodeRequestsPerPhoneAreLimitedPerWindowAndExpiredNoncesGo)
{
    // With a limit of three, the loop uses up the window and the fourth request is the first one
    // over it.
    LocalBackend backend(withArgs({QStringLiteral("--otp-send-limit"), QStringLiteral("3")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    std::string first;
    for (int i = 0; i < 3; ++i) {
        const std::string nonce = sendCode(backend, "9876543210");
        // The first nonce is kept to be tried again once the window has passed.
        if (i == 0) first = nonce;
    }
    // The log is cut at the text before each code. Section 1 is what follows its first occurrence,
    // and the leading six characters are the first code. latestCode would return the third.
    const QString firstCode = backend.logText().section(QStringLiteral("One-time code for 9876543210: "), 1, 1).left(6);
    const HttpResult fourth = post(backend, QStringLiteral("organizations/send_otp/"), {{"phone_number", "9876543210"}});
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(sendCode(backend, "9123456780").size(), 32u);  // per phone

    // A new window: codes may be requested again, and the old nonces are gone.
    backend.setClock(QDateTime::currentDateTimeUtc().addSecs(11 * 60));
    EXPECT_EQ(sendCode(backend, "9876543210").size(), 32u);
    // The first code is sent with the nonce it was made for, so the pair was once valid. The
    // answer must name the nonce and not "Invalid OTP".
    const HttpResult old = post(backend, QStringLiteral("organizations/verify_otp/"),
                                {{"phone_number", "9876543210"}, {"otp_code", firstCode.toStdString()}, {"nonce", first}});
    EXPECT_EQ(old.json()["message"], "Invalid or expired nonce");
}

TEST(BackendCodeGuessing, DefaultsLetATestRequestCodesSeveralTimesQuickly)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    // No limits are passed here: eight sign-ins in a row on one phone must fit into the defaults,
    // or other tests that sign in repeatedly would fail.
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(backend.signIn().isEmpty()) << i;
}

TEST(BackendCodeGuessing, AVerifiedCodeVerifiesAgainUntilTheSignIn)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const std::string nonce = sendCode(backend, "9876543210");
    const std::string code = backend.latestCode(QStringLiteral("9876543210")).toStdString();
    // The same body is sent three times: twice before the login, where it must verify, and once
    // after it, where it must not.
    const TestJson body = {{"phone_number", "9876543210"}, {"otp_code", code}, {"nonce", nonce}};
    const HttpResult first = post(backend, QStringLiteral("organizations/verify_otp/"), body);
    ASSERT_EQ(first.status, 200);
    // The organization choice was closed: the client verifies again with the same nonce.
    const HttpResult again = post(backend, QStringLiteral("organizations/verify_otp/"), body);
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    EXPECT_EQ(again.json()["user"][0]["organization_id"], 1);
    // Verification answers with a nonce of its own, and the login takes that one and not the nonce
    // that came with the code. Here it is the nonce of the second verification.
    const HttpResult login = post(backend, QStringLiteral("organizations/login/"),
                                  {{"phone_number", "9876543210"}, {"organization_id", 1}, {"nonce", again.json()["nonce"]}});
    ASSERT_EQ(login.status, 200) << login.body.toStdString();
    // The exchange is over: neither the code nor the other login nonce serves again.
    EXPECT_EQ(post(backend, QStringLiteral("organizations/verify_otp/"), body).json()["message"], "Invalid or expired nonce");
    // The nonce of the first verification was not used for a login, yet the finished login ends it
    // as well.
    EXPECT_EQ(post(backend, QStringLiteral("organizations/login/"),
                   {{"phone_number", "9876543210"}, {"organization_id", 1}, {"nonce", first.json()["nonce"]}}).json()["message"],
              "Invalid or expired nonce");
}

// ------------------------------------------------------------------ hostile bodies

TEST(BackendHostileBodies, DeepNestingIsRefusedOnEveryRouteAndTheServerLivesOn)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    // The brackets balance, so depth is what is wrong with this value. A parser that recurses once
    // per level would need 300000 stack frames.
    const QByteArray deep = QByteArray(300000, '[') + QByteArray(300000, ']');
    // signedIn decides both the Authorization header and the path segment. An empty path stands
    // for the fault hook, which lies outside the API paths.
    struct Case { const char *what; QString path; QByteArray body; bool signedIn; };
    // The deep object is made by replacing each of 200000 blanks with an opening brace and key,
    // then closing them all, about 1.2 MB in total. The expected 400 means it must fit the default
    // body limit, which would answer 413.
    const std::vector<Case> cases = {
        {"quick bill items", QStringLiteral("orders/quick_bill/"), "{\"walk_in\": true, \"items\": " + deep + "}", true},
        {"login organization", QStringLiteral("organizations/login/"), "{\"phone_number\": \"9876543210\", \"organization_id\": " + deep + "}", false},
        {"deep object", QStringLiteral("categories/"), QByteArray(200000, ' ').replace(' ', "{\"a\":") + "1" + QByteArray(200000, '}'), true},
        {"test hook", QString(), "{\"path\": " + deep + "}", false},
    };
    for (const Case &c : cases) {
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (c.signedIn) headers.append({"Authorization", "Token " + owner.toUtf8()});
        const QUrl url = c.path.isEmpty() ? QUrl(backend.baseUrl() + QStringLiteral("_test/faults"))
                                          : backend.apiUrl(c.signedIn ? QStringLiteral("demo") : QStringLiteral("_"), c.path);
        // The bytes go out through httpCall as they stand, so no JSON value this deep has to be
        // built on the client side.
        const HttpResult r = httpCall("POST", url, c.body, headers);
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.left(200).toStdString();
        // A stack overflow would end the process. The ASSERT stops at the case that caused it, so
        // later cases do not fail for the same reason.
        ASSERT_TRUE(backend.isRunning()) << c.what;
    }
    // Nesting within the limit still works.
    EXPECT_EQ(post(backend, QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 12}}}}, {"walk_in", true}}, owner).status, 201);
}

TEST(BackendHostileBodies, OverLongTextsAndImpossibleAmountsAreRefusedWithAFieldMessage)
{
    // The limit of 1000000 bytes lies above each body in the table and below the 1100000
    // characters sent further down.
    LocalBackend backend(withArgs({QStringLiteral("--max-body-bytes"), QStringLiteral("1000000")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    const TestJson line = {{"product_id", 12}, {"quantity", 1}};
    // Starts from a valid walk-in bill with one line of ₹30 and adds or replaces the given keys,
    // so a case differs from a good bill just in the key it tests.
    auto billWith = [&](TestJson extra) {
        TestJson b = {{"items", {line}}, {"walk_in", true}};
        for (auto it = extra.begin(); it != extra.end(); ++it) b[it.key()] = it.value();
        return b;
    };
    struct Case { const char *what; QString path; TestJson body; const char *field; };
    // The last member is the key that must carry the messages. It sits at the top level of the
    // answer even when the bad value was nested, as with the notes of an item or the price of a
    // variant. The discount of 31 is one rupee more than the ₹30 bill.
    const std::vector<Case> cases = {
        {"long notes", QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 12}, {"notes", std::string(501, 'n')}}}}, {"walk_in", true}}, "notes"},
        {"huge delivery charge", QStringLiteral("orders/quick_bill/"), billWith({{"delivery_charge", 1e308}}), "delivery_charge"},
        {"discount above the bill", QStringLiteral("orders/quick_bill/"), billWith({{"discount", 31}}), "discount"},
        {"long category name", QStringLiteral("categories/"), {{"category_name", std::string(151, 'c')}}, "category_name"},
        {"long table info", QStringLiteral("tables/"), {{"table_number", "77"}, {"capacity", 2}, {"table_info", std::string(2001, 'i')}}, "table_info"},
        {"price beyond any bill", QStringLiteral("menu/bulk-update/"), {{"variants", {{{"action", "update"}, {"id", 1}, {"data", {{"price", 1e15}}}}}}}, "price"},
        {"tax rate above 100", QStringLiteral("menu/bulk-update/"), {{"products", {{{"action", "update"}, {"id", 1}, {"data", {{"gst_percentage", 1000}}}}}}}, "gst_percentage"},
    };
    for (const Case &c : cases) {
        const HttpResult r = backend.call("POST", c.path, c.body, owner);
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.left(300).toStdString();
        EXPECT_TRUE(r.json()[c.field].is_array()) << c.what << ": " << r.body.left(300).toStdString();
    }
    // 1e400 does not fit a double: refused as well, never stored as null.
    const QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}, {"Authorization", "Token " + owner.toUtf8()}};
    // Written as raw text because a C++ double cannot hold 1e400, so TestJson could not carry it.
    // The 1e308 in the table still fits and tests the range check instead.
    const HttpResult inf = httpCall("POST", backend.apiUrl(QStringLiteral("demo"), QStringLiteral("orders/quick_bill/")),
                                    R"({"items": [{"product_id": 12}], "walk_in": true, "delivery_charge": 1e400})", headers);
    EXPECT_EQ(inf.status, 400) << inf.body.toStdString();
    // A body over the limit is refused before it is read.
    const HttpResult big = backend.call("POST", QStringLiteral("orders/quick_bill/"), billWith({{"x", std::string(1100000, 'x')}}), owner);
    EXPECT_EQ(big.status, 413);

    // Nothing was stored, and what is stored reads back after a restart.
    EXPECT_EQ(backend.call("GET", QStringLiteral("orders/report/"), nullptr, owner).json()["total_orders"], 0);
    // The largest total an order may have: the line's ₹30 and the delivery charge.
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), billWith({{"delivery_charge", 9999969.99}}), owner).status, 201);
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    // The token from before the restart is used again, so it has to survive along with the order.
    const HttpResult report = backend.call("GET", QStringLiteral("orders/report/"), nullptr, owner);
    ASSERT_EQ(report.status, 200) << report.body.toStdString();
    EXPECT_EQ(report.json()["orders"][0]["final_amount"], "9999999.99");
}

// ------------------------------------------------------------------ connections

TEST(BackendConnections, AHalfSentRequestIsClosedAfterTheIdleTimeOut)
{
    // A short time-out keeps the test quick. The loop below allows far more before it gives up.
    LocalBackend backend(withArgs({QStringLiteral("--idle-timeout-ms"), QStringLiteral("400")}));
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    // A plain socket is used because an HTTP client would send the whole request.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(QUrl(backend.baseUrl()).port()));
    ASSERT_TRUE(socket.waitForConnected(10000));
    // The header announces 50 bytes of body and 7 follow, so the back end has a complete head and
    // waits for 43 more bytes.
    socket.write("POST /_/api/organizations/send_otp/ HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{\"phone");
    ASSERT_TRUE(socket.waitForBytesWritten(10000));
    // The back end answers 408 and closes; it never waits for the rest.
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // Waiting in slices of 100 ms lets the socket notice both data and the close. The 30 seconds
    // end the test if the back end keeps the connection open.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 30000) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    // Takes what may have arrived together with the close, after the last read in the loop.
    answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();
    // Tells a close by the back end from a loop that merely ran out of time.
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(backend.signIn().isEmpty());
}

// ------------------------------------------------------------------ one instance per data folder

TEST(BackendDataFolder, ASecondInstanceRefusesAndAKilledOneLeavesNoLockBehind)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    const TestJson sale = {{"items", {{{"product_id", 12}}}}, {"walk_in", true}};
    // The first order of a fresh data folder gets number 101, the base for the check after the
    // kill.
    ASSERT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), sale, owner).json()["order_number"], 101);

    // The second instance gets the same folder but port 0, for which the system picks a free port.
    // A port clash therefore cannot be the reason it stops.
    QProcess second;
    // Joins both output channels, so the message is found whether it went to stdout or stderr.
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(QUORVEL_BIN_DIR "/quorvel-local-backend"),
                 {QStringLiteral("--data-dir"), backend.dataDir(), QStringLiteral("--port"), QStringLiteral("0")});
    // An instance that started normally would keep running and fail here.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(second.readAll().contains("already using"));
    // The refused start must leave the first instance and its token working.
    EXPECT_EQ(backend.call("GET", QStringLiteral("users/me/"), nullptr, owner).status, 200);

    // kill -9: the kernel drops the lock; the restarted back end goes on numbering.
    ::kill(pid_t(backend.pid()), SIGKILL);
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    // Number 102 shows that order 101 was already on disk when the process was killed.
    EXPECT_EQ(backend.call("POST", QStringLiteral("orders/quick_bill/"), sale, owner).json()["order_number"], 102);
}

}  // namespace
