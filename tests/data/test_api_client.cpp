// ApiClient against the project's local back end over real HTTP, with the
// back end's test hooks scripting error answers, delays and silence.
#include "app/api/api_client.h"
#include "app/api/api_exception.h"
#include "app/api/network_exception.h"
#include "app/api/timeout_exception.h"
#include "app/models/model_error.h"
#include "app/services/error_presenter.h"
#include "app/services/error_handler_service.h"

#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"
#include "tests/data/run_task.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace quorvel;

namespace {

// Records what the global error handling would show.
class RecordingPresenter final : public ErrorPresenter {
public:
    // What the error handling sees as "a screen is there". With false, a 401 neither shows the
    // notice nor ends the session.
    bool mounted = true;
    std::vector<QString> invalidData;
    int sessionExpired = 0;
    // Called in the middle of the notice, so a test can look at the client's state at that very
    // moment.
    std::function<void()> onSessionExpired;

    bool hasMountedContext() const override { return mounted; }
    void showSessionExpired() override
    {
        ++sessionExpired;
        if (onSessionExpired)
            onSessionExpired();
    }
    void showInvalidData(const ApiError &error) override { invalidData.push_back(error.userFriendlyMessage()); }
};

// Waits with the event loop running, so network answers and timers are still handled, which a
// plain sleep would prevent.
void spin(int ms)
{
    QEventLoop loop;
    // With the loop as context object, the timer cannot fire into it after it has been destroyed.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One back end serves the whole suite, while client, error handler and presenter are new for each
// test.
class ApiClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::LocalBackendOptions options;
        options.useFirestore = false;
        s_backend = new test::LocalBackend(options);
    }
    static void TearDownTestSuite()
    {
        delete s_backend;
        s_backend = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_backend->isRunning()) << s_backend->startError().toStdString();
        // Scripted faults and recorded requests live in the shared back end and would otherwise
        // leak in from the previous test.
        s_backend->clearFaults();
        s_backend->clearRequests();
        // Errors travel from the client to the handler and on to the presenter, so both links must
        // be set before the first call.
        m_handler.setPresenter(&m_presenter);
        m_client = std::make_unique<ApiClient>(s_backend->baseUrl());
        m_client->setErrorHandler(&m_handler);
    }

    // Signs in at the back end once and reuses that token afterwards. A test that lost its session
    // can call this again to restore it. A failed assertion leaves this helper only, not the
    // calling test.
    void signInClient()
    {
        if (s_token.isEmpty())
            s_token = s_backend->signIn();
        ASSERT_FALSE(s_token.isEmpty());
        m_client->setToken(s_token);
        m_client->setOrganizationSlug(QStringLiteral("demo"));
    }

    void fault(const test::TestJson &f) { s_backend->addFault(f); }

    // Gives an empty JSON value when nothing was recorded, so a missing request shows up as a
    // failed comparison.
    test::TestJson lastRequest() const
    {
        const test::TestJson all = s_backend->requests();
        return all.empty() ? test::TestJson() : all.back();
    }

    // Runs a call and returns the exception it ended with (nullptr if none).
    std::exception_ptr failureOf(QCoro::Task<Json> task)
    {
        try {
            (void)test::runTask(std::move(task));
        } catch (...) {
            // The stored exception keeps its real type and outlives the catch block, so a test can
            // rethrow it and catch the type it expects.
            return std::current_exception();
        }
        return nullptr;
    }

    // Created and deleted with the suite; individual tests reset its state but do not own it.
    static test::LocalBackend *s_backend;
    static QString s_token;
    ErrorHandlerService m_handler;
    RecordingPresenter m_presenter;
    // Declared last and so destroyed first, while the handler it points to still exists.
    std::unique_ptr<ApiClient> m_client;
};

test::LocalBackend *ApiClientTest::s_backend = nullptr;
QString ApiClientTest::s_token;

}  // namespace

TEST_F(ApiClientTest, SignedRequestsCarryTokenSlugAndHeaders)
{
    // Before sign-in: the "_" segment and no Authorization header, on GET too.
    m_presenter.mounted = false;  // the 401 of users/me/ must not end anything here
    // With no token set, this call is answered with a 401.
    EXPECT_NE(failureOf(m_client->get(QStringLiteral("users/me/"))), nullptr);
    test::TestJson request = lastRequest();
    EXPECT_EQ(request["slug"], "_");
    EXPECT_EQ(request["method"], "GET");
    // The header must be missing altogether, not present with an empty token.
    EXPECT_FALSE(request["headers"].contains("authorization"));
    EXPECT_EQ(request["headers"]["content-type"], "application/json");

    signInClient();
    const Json me = test::runTask(m_client->get(QStringLiteral("users/me/")));
    EXPECT_EQ(me["id"], 1);
    request = lastRequest();
    EXPECT_EQ(request["slug"], "demo");
    EXPECT_EQ(request["headers"]["authorization"], ("Token " + s_token).toStdString());
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    // An ordinary get leaves caching alone; the forced refresh below is the contrast.
    EXPECT_FALSE(request["headers"].contains("cache-control"));

    // A forced refresh adds the no-cache headers; query parameters keep their order.
    test::runTask(m_client->get(QStringLiteral("categories/"),
                                 {{QStringLiteral("zeta"), QStringLiteral("a b")},
                                  {QStringLiteral("plus"), QStringLiteral("1+1")},
                                  {QStringLiteral("name"), QString::fromUtf8("पनीर ä")}},
                                 true));
    request = lastRequest();
    EXPECT_EQ(request["headers"]["cache-control"], "no-cache, no-store, must-revalidate");
    EXPECT_EQ(request["headers"]["pragma"], "no-cache");
    // The query is recorded as a list of pairs, which makes the order part of the comparison.
    // "1+1" has to be sent with its plus sign escaped, since a bare plus in a query would be read
    // as a space.
    EXPECT_EQ(request["query"], test::TestJson::parse(R"([["zeta", "a b"], ["plus", "1+1"], ["name", "पनीर ä"]])"));

    // A path that carries its own query, and JSON bodies on every method.
    const Json staff = test::runTask(m_client->get(QStringLiteral("users/?staff=true")));
    EXPECT_TRUE(staff.is_object() || staff.is_array());
    // The question mark in the path must begin a query; escaped as part of the path it would leave
    // this list empty.
    EXPECT_EQ(lastRequest()["query"], test::TestJson::parse(R"([["staff", "true"]])"));
    fault({{"path", "echo/"}, {"status", 200}, {"body", R"({"ok": true})"}});
    test::runTask(m_client->patch(QStringLiteral("echo/"), Json::parse(R"({"price": 5.0, "n": 5, "s": "ä"})")));
    request = lastRequest();
    EXPECT_EQ(request["method"], "PATCH");
    // Compared as raw text: the keys stay in the given order, 5.0 keeps its fraction beside the
    // integer 5, and "ä" goes out unescaped.
    EXPECT_EQ(request["body"], R"({"price":5.0,"n":5,"s":"ä"})");
    EXPECT_EQ(request["headers"]["authorization"], ("Token " + s_token).toStdString());
}

// Runs one scripted answer per status through the client and checks the exception, its text and
// what the presenter showed.
TEST_F(ApiClientTest, ErrorAnswersMapToTypesAndTexts)
{
    // The calls are signed so that the last check in the loop has a token that could be lost.
    signInClient();
    // In the first row the phone_number text wins over first_name and "message". In the second a
    // bare "error" is not passed on and the general text appears. 500, 502, 503 and 504 count as
    // server errors, but 501 does not; it ends as unknown like 409 and 422.
    struct Case {
        int status;
        const char *body;
        ApiErrorType type;
        const char *userText;
        // True for the 400 rows alone: bad input is also announced through the presenter, the
        // other failures just reach the caller.
        bool invalidDataShown;
    } cases[] = {
        {400, R"({"phone_number": ["Enter a valid phone number."], "first_name": ["Too short."], "message": "m"})",
         ApiErrorType::validation, "Enter a valid phone number.", true},
        {400, R"({"error": "Invalid status transition"})", ApiErrorType::validation,
         "Please check your input and try again.", true},
        {403, R"({"detail": "Forbidden."})", ApiErrorType::forbidden, "You don't have permission to perform this action.", false},
        {404, "<html><body>Not Found</body></html>", ApiErrorType::notFound, "The requested resource was not found.", false},
        {429, R"({"detail": "Slow down."})", ApiErrorType::rateLimited, "Too many requests. Please wait a moment and try again.", false},
        {500, "", ApiErrorType::serverError, "Server error occurred. Please try again later.", false},
        {502, R"({"message": "bad gateway"})", ApiErrorType::serverError, "Server error occurred. Please try again later.", false},
        {503, R"({"message": "down"})", ApiErrorType::serverError, "Server error occurred. Please try again later.", false},
        {504, R"({})", ApiErrorType::serverError, "Server error occurred. Please try again later.", false},
        {501, R"({"message": "no"})", ApiErrorType::unknown, "An unexpected error occurred. Please try again.", false},
        {409, R"({"message": "Invalid status transition"})", ApiErrorType::unknown, "An unexpected error occurred. Please try again.", false},
        {422, R"({"message": "no"})", ApiErrorType::unknown, "An unexpected error occurred. Please try again.", false},
    };
    for (const auto &c : cases) {
        // The presenter collects texts over the whole test, so the list is emptied for the count
        // of this row.
        m_presenter.invalidData.clear();
        fault({{"path", "probe/"}, {"status", c.status}, {"body", c.body}, {"times", 1}});
        const std::exception_ptr failure = failureOf(m_client->post(QStringLiteral("probe/"), Json::object()));
        ASSERT_NE(failure, nullptr) << c.status;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            EXPECT_EQ(e.message(), c.userText) << c.status;
            // toString() puts "Exception: " before the text, while message() is the bare text for
            // the user.
            EXPECT_EQ(e.toString(), QStringLiteral("Exception: ") + QString::fromUtf8(c.userText));
            EXPECT_EQ(e.error().type(), c.type) << c.status;
            EXPECT_EQ(e.error().statusCode(), c.status);
        } catch (const std::exception &e) {
            // Another exception type is reported for this row, and the remaining rows still run.
            ADD_FAILURE() << c.status << ": unexpected " << e.what();
        }
        EXPECT_EQ(m_presenter.invalidData.size(), c.invalidDataShown ? 1u : 0u) << c.status;
        // A failed size check above does not stop the test, so the guard keeps the index from
        // reading an empty list.
        if (c.invalidDataShown && !m_presenter.invalidData.empty()) {
            EXPECT_EQ(m_presenter.invalidData[0], c.userText);
        }
        EXPECT_EQ(m_presenter.sessionExpired, 0);
        // None of these statuses may end the session; that is reserved for the 401.
        EXPECT_TRUE(m_client->token().has_value());
    }
}

TEST_F(ApiClientTest, UnauthorizedEndsTheSessionBeforeTheCallerHearsOfIt)
{
    signInClient();
    bool clearedBeforeNotice = false;
    // The hook records whether token and slug were already gone when the notice appeared. A check
    // after the call could not tell the order.
    m_presenter.onSessionExpired = [this, &clearedBeforeNotice] {
        clearedBeforeNotice = !m_client->token() && !m_client->organizationSlug();
    };
    fault({{"path", "users/me/"}, {"status", 401}, {"body", R"({"detail": "Invalid token."})"}, {"times", 1}});
    try {
        test::runTask(m_client->get(QStringLiteral("users/me/")));
        // Reached when the call returned normally, which would otherwise let the test pass without
        // any check.
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), "Your session has expired. Please log in again.");
        EXPECT_EQ(e.error().type(), ApiErrorType::unauthorized);
        // By the time the caller catches the exception, the sign-in data must already be gone.
        EXPECT_FALSE(m_client->token().has_value());
        EXPECT_FALSE(m_client->organizationSlug().has_value());
    }
    EXPECT_TRUE(clearedBeforeNotice);
    EXPECT_EQ(m_presenter.sessionExpired, 1);

    // With no screen mounted a 401 keeps the session.
    signInClient();
    m_presenter.mounted = false;
    fault({{"path", "users/me/"}, {"status", 401}, {"body", R"({"detail": "Invalid token."})"}, {"times", 1}});
    EXPECT_NE(failureOf(m_client->get(QStringLiteral("users/me/"))), nullptr);
    EXPECT_TRUE(m_client->token().has_value());
    // Still 1 from the first half, so the second 401 showed no notice.
    EXPECT_EQ(m_presenter.sessionExpired, 1);
}

TEST_F(ApiClientTest, SuccessfulAnswerShapes)
{
    signInClient();
    // Two uses, one for the get and one for the post below; an empty body becomes an empty object
    // in both.
    fault({{"path", "empty/"}, {"status", 200}, {"body", ""}, {"times", 2}});
    EXPECT_EQ(test::runTask(m_client->get(QStringLiteral("empty/"))), Json::object());
    EXPECT_EQ(test::runTask(m_client->post(QStringLiteral("empty/"), Json::object())), Json::object());
    fault({{"path", "gone/"}, {"status", 204}, {"body", ""}, {"times", 1}});
    // A 204 has no body by definition and is treated like an empty 200.
    EXPECT_EQ(test::runTask(m_client->del(QStringLiteral("gone/"))), Json::object());
    EXPECT_EQ(lastRequest()["method"], "DELETE");

    // A JSON list: get passes it through, post fails with a type error.
    fault({{"path", "list/"}, {"status", 200}, {"body", "[1, 2]"}, {"times", 2}});
    EXPECT_EQ(test::runTask(m_client->get(QStringLiteral("list/"))), Json::parse("[1, 2]"));
    // The post expects an object, so the same list that get returns is an error here.
    EXPECT_THROW(test::runTask(m_client->post(QStringLiteral("list/"), Json::object())), ModelError);

    // A 2xx body that is not JSON fails with the decoder's text and shows nothing.
    fault({{"path", "garbled/"}, {"status", 200}, {"body", "<html>oops</html>"}, {"times", 1}});
    try {
        test::runTask(m_client->get(QStringLiteral("garbled/")));
        ADD_FAILURE() << "no failure";
    } catch (const AppException &e) {
        // What follows the prefix comes from the JSON decoder, so the test leaves its wording
        // open.
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Invalid JSON response: "))) << e.message().toStdString();
    }
    // A garbled success is the caller's matter: no invalid-data message and no end of the session.
    EXPECT_TRUE(m_presenter.invalidData.empty());
    EXPECT_EQ(m_presenter.sessionExpired, 0);

    // An answer that is not valid UTF-8 is still read, its bad bytes as
    // replacement characters; a valid one comes through unchanged.
    const struct {
        // In the first text, e9 followed by a space is not a complete UTF-8 sequence. It is
        // replaced by ef bf bd, the encoding of the replacement character, and the rest of the
        // name is kept.
        QByteArray bytes;
        std::string name;
    } texts[] = {
        {"{\"name\": \"Caf\xe9 Noir\"}", "Caf\xef\xbf\xbd Noir"},
        {"{\"name\": \"Caf\xc3\xa9 \xe0\xa4\x9a\xe0\xa4\xbe\xe0\xa4\xaf\"}", "Caf\xc3\xa9 \xe0\xa4\x9a\xe0\xa4\xbe\xe0\xa4\xaf"},
    };
    for (const auto &t : texts) {
        // The fault description is itself JSON, which cannot carry invalid UTF-8 as text, so the
        // bytes travel as base64.
        fault({{"path", "named/"}, {"status", 200}, {"body_base64", t.bytes.toBase64().toStdString()}, {"times", 1}});
        const Json named = test::runTask(m_client->get(QStringLiteral("named/")));
        EXPECT_EQ(named.value("name", std::string()), t.name);
    }

    // Real answers decode as UTF-8 (Devanagari names survive).
    const Json products = test::runTask(m_client->get(QStringLiteral("products/")));
    EXPECT_TRUE(products.is_object() || products.is_array());
}

// The same 400 answer goes to two paths. On customer creation it becomes a successful result,
// elsewhere it remains a validation error.
TEST_F(ApiClientTest, CustomerExistsRuleAppliesToCustomerCreationOnly)
{
    signInClient();
    // The capitals show that the phrase is recognized without regard to case, and it sits inside
    // "details", not at the top level.
    const char *body = R"({"details": {"phone_number": ["Customer with this phone number ALREADY EXISTS."]},
                           "message": "Validation failed"})";
    fault({{"path", "customer/create_customer/"}, {"status", 400}, {"body", body}, {"times", 1}});
    const Json result = test::runTask(m_client->post(QStringLiteral("customer/create_customer/"),
                                                      Json{{"phone_number", "9000000001"}}));
    // No exception is thrown. The caller can tell this result from a real creation by
    // customer_exists, and the server's words are kept under "error".
    EXPECT_EQ(result, Json::parse(R"({"success": true, "message": "Customer already exists", "customer_exists": true,
                                      "error": "Customer with this phone number ALREADY EXISTS."})"));
    EXPECT_TRUE(m_presenter.invalidData.empty());

    // On this path the field text from "details" is still preferred to the general "Validation
    // failed".
    fault({{"path", "users/"}, {"status", 400}, {"body", body}, {"times", 1}});
    try {
        test::runTask(m_client->post(QStringLiteral("users/"), Json{{"phone_number", "9000000001"}}));
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), "Customer with this phone number ALREADY EXISTS.");
    }
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(m_presenter.invalidData.size(), 1u);
    EXPECT_EQ(m_presenter.invalidData[0], "Customer with this phone number ALREADY EXISTS.");
}

TEST_F(ApiClientTest, TimeOutWithANeverAnsweringRoute)
{
    signInClient();
    // Short enough to keep the test quick, and long enough to show up in the text below.
    m_client->setTimeout(std::chrono::milliseconds(300));
    fault({{"path", "silent/"}, {"never_answer", true}, {"times", 1}});
    try {
        test::runTask(m_client->get(QStringLiteral("silent/")));
        ADD_FAILURE() << "no failure";
    } catch (const TimeoutException &e) {
        // The limit is printed as hours, minutes, seconds and microseconds, so 300 ms reads
        // 0:00:00.300000.
        EXPECT_EQ(e.toString(), "TimeoutException after 0:00:00.300000: Request timed out");
        EXPECT_EQ(ErrorHandlerService::handleNetworkError(e).type(), ApiErrorType::timeout);
    }
    // A late answer is dropped: the call already failed, and the client keeps working.
    fault({{"path", "late/"}, {"status", 200}, {"body", R"({"late": true})"}, {"delay_ms", 2500}, {"times", 1}});
    // The answer is due after 2500 ms, far beyond the 300 ms limit, so the call has failed long
    // before it arrives.
    EXPECT_THROW(test::runTask(m_client->post(QStringLiteral("late/"), Json::object())), TimeoutException);
    // About 300 ms have already passed, so this reaches some 600 ms beyond the late answer, with
    // the event loop free to receive it.
    spin(2800);
    // The real request that follows should not be cut off by the short limit.
    m_client->setTimeout(ApiClient::kDefaultTimeout);
    EXPECT_EQ(test::runTask(m_client->get(QStringLiteral("users/me/")))["id"], 1);
}

// An answer that comes after the call's time limit: the call ends once, as a
// TimeoutException (or, when the answer and the deadline fall due together,
// possibly with the answer), the answer is dropped, and the program runs on
// while it arrives. For every kind of JSON call, two timings:
//  - late: the answer well after the deadline, with the event loop running;
//  - together: the UI thread busy until both the answer and the deadline are
//    due, then back to its event loop (a loaded till).
TEST_F(ApiClientTest, LateAnswersAfterATimeOutAreDropped)
{
    signInClient();
    using Call = QCoro::Task<Json> (*)(ApiClient &, const QString &);
    const struct {
        const char *method;
        // The lambdas capture nothing, so they convert to this plain function pointer. They take
        // the path by reference, and it must stay alive until the call has ended.
        Call call;
    } calls[] = {
        {"GET", [](ApiClient &c, const QString &p) { return c.get(p); }},
        {"POST", [](ApiClient &c, const QString &p) { return c.post(p, Json{{"n", 1}}); }},
        {"PUT", [](ApiClient &c, const QString &p) { return c.put(p, Json{{"n", 1}}); }},
        {"PATCH", [](ApiClient &c, const QString &p) { return c.patch(p, Json{{"n", 1}}); }},
        {"DELETE", [](ApiClient &c, const QString &p) { return c.del(p); }},
    };
    // In "late" the answer comes 550 ms after the deadline. In "together" it is due 200 ms before
    // the deadline, but the blocked thread finds both waiting when it returns to its event loop.
    const struct {
        const char *name;
        int timeoutMs;
        int delayMs;
        bool busyUntilBothDue;
        // Derived from timeoutMs, so the two must be changed together.
        const char *timedOut;
    } timings[] = {
        {"late", 150, 700, false, "TimeoutException after 0:00:00.150000: Request timed out"},
        {"together", 300, 100, true, "TimeoutException after 0:00:00.300000: Request timed out"},
    };
    const Json lateAnswer = {{"late", true}};
    for (const auto &timing : timings) {
        for (const auto &c : calls) {
            SCOPED_TRACE(std::string(c.method) + " " + timing.name);
            // A path for each method, such as "late-answer/get/", and the method in the fault
            // itself keep the cases apart.
            const QString path = QStringLiteral("late-answer/%1/").arg(QString::fromLatin1(c.method).toLower());
            s_backend->clearRequests();
            fault({{"path", path.toStdString()}, {"method", c.method}, {"status", 200}, {"body", lateAnswer.dump()},
                   {"delay_ms", timing.delayMs}, {"times", 1}});
            m_client->setTimeout(std::chrono::milliseconds(timing.timeoutMs));

            // Counts how often the caller's coroutine came to its end. A call that was completed
            // twice could drive it past 1.
            int ends = 0;
            std::optional<Json> answer;
            std::exception_ptr failure;
            QEventLoop ended;
            // The captures live in this lambda object and not in the running coroutine, so it must
            // stay in scope until the coroutine has finished.
            auto caller = [&]() -> QCoro::Task<> {
                try {
                    Json result = co_await c.call(*m_client, path);
                    // Set after the await has returned, so a value here means the call really
                    // delivered an answer.
                    answer = std::move(result);
                } catch (...) {
                    failure = std::current_exception();
                }
                ++ends;
                ended.quit();
            };
            // Runs up to the first suspension right away. The call may even have ended before the
            // lines below are reached.
            auto running = caller();
            if (timing.busyUntilBothDue) {
                // Wait for the request to reach the back end, then keep the
                // UI thread busy past both the answer and the deadline.
                for (int tries = 0; tries < 3000 && ends == 0 && s_backend->requests().empty(); ++tries)
                    spin(10);
                // The loop above gives the request up to about 30 seconds to arrive. Without it,
                // the sleep below could block the thread before the request had left.
                ASSERT_EQ(s_backend->requests().size(), 1u);
                // Blocks without handling events. For "together" this is 300 + 100 + 300 = 700 ms,
                // so both the answer and the timer are overdue afterwards.
                QThread::msleep(static_cast<unsigned long>(timing.timeoutMs + timing.delayMs + 300));
            }
            // quit() has no effect on a loop that is not running yet. If the call has already
            // ended, exec() would therefore wait forever.
            if (ends == 0)
                ended.exec();
            // The program runs on while the answer arrives (or has arrived).
            spin(timing.delayMs + 500);

            // Checked after the extra wait, so an answer that arrived late had its chance to end
            // the call again.
            EXPECT_EQ(ends, 1);
            // With both due at once either outcome is allowed, but an answer must then be the
            // complete one.
            if (timing.busyUntilBothDue && answer) {
                EXPECT_EQ(*answer, lateAnswer);
            } else {
                EXPECT_FALSE(answer.has_value());
                try {
                    // Rethrowing a null exception pointer is not allowed, so the test stops here
                    // if the call ended with neither an answer nor a failure.
                    ASSERT_TRUE(failure);
                    std::rethrow_exception(failure);
                } catch (const TimeoutException &e) {
                    EXPECT_EQ(e.toString().toStdString(), timing.timedOut);
                } catch (...) {
                    ADD_FAILURE() << "not a TimeoutException";
                }
            }
            // A timed-out call must not be sent again on its own: for a POST that could carry out
            // the action twice.
            EXPECT_EQ(s_backend->requests().size(), 1u);
        }
    }
    // The client keeps working.
    m_client->setTimeout(ApiClient::kDefaultTimeout);
    EXPECT_EQ(test::runTask(m_client->get(QStringLiteral("users/me/")))["id"], 1);
}

TEST_F(ApiClientTest, NetworkFailureOnAClosedPort)
{
    // A free port has no listener, so the connection fails at once and no time limit is involved.
    ApiClient closed(QStringLiteral("http://127.0.0.1:%1/").arg(test::freeLoopbackPort()));
    closed.setErrorHandler(&m_handler);
    try {
        test::runTask(closed.get(QStringLiteral("users/me/")));
        ADD_FAILURE() << "no failure";
    } catch (const NetworkException &e) {
        EXPECT_TRUE(e.toString().startsWith(QLatin1String("NetworkException: ")));
        // The handler turns the exception into the error type and text for the user, apart from
        // the technical text of toString().
        const ApiError described = ErrorHandlerService::handleNetworkError(e);
        EXPECT_EQ(described.type(), ApiErrorType::networkError);
        EXPECT_EQ(described.userFriendlyMessage(), "Please check your internet connection and try again.");
    }
    // uploadImage reports failure in its result and does not throw, unlike get above.
    const Json upload = test::runTask(closed.uploadImage(QStringLiteral("/nonexistent/file.jpg")));
    EXPECT_EQ(upload["success"], false);
    EXPECT_TRUE(upload["error"].is_string());
}

TEST_F(ApiClientTest, InvalidSlugFailsBeforeAnyRequest)
{
    signInClient();
    // Signing in may itself have recorded requests, and the check below needs an empty list to
    // start from.
    s_backend->clearRequests();
    // The slug becomes a segment of the request path, where "/../" would lead to a different one.
    m_client->setOrganizationSlug(QStringLiteral("demo/../other"));
    EXPECT_THROW(test::runTask(m_client->get(QStringLiteral("users/me/"))), AppException);
    // Shows that the slug was refused before sending, not by an answer of the back end.
    EXPECT_TRUE(s_backend->requests().empty());
}

namespace {

// Gives the file the first bytes of a JPEG whatever its name says, so the back end accepts it as a
// picture.
QString writeImage(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The length 21 is 4 signature bytes, 16 of text and the literal's closing zero. The upload
    // test expects this size, so change both together.
    f.write(QByteArray("\xff\xd8\xff\xe0 fake jpeg bytes", 21));
    return path;
}

}  // namespace

TEST_F(ApiClientTest, MultipartUploads)
{
    signInClient();
    const QString folder = test::makeScratchDir(QStringLiteral("quorvel-upload"));
    // The space in the name checks that the file name survives the multipart header.
    const QString image = writeImage(folder, QStringLiteral("photo one.jpg"));

    const Json ok = test::runTask(m_client->uploadImage(image));
    EXPECT_EQ(ok["success"], true);
    EXPECT_TRUE(ok["url"].is_string() && !ok["url"].get<std::string>().empty()) << ok.dump();
    test::TestJson request = lastRequest();
    EXPECT_EQ(request["path"], "upload-image/");
    EXPECT_EQ(request["headers"]["authorization"], ("Token " + s_token).toStdString());
    // The rest of this header is the boundary, which can differ between requests.
    EXPECT_TRUE(request["headers"]["content-type"].get<std::string>().starts_with("multipart/form-data"));
    ASSERT_EQ(request["parts"].size(), 1u);
    EXPECT_EQ(request["parts"][0]["name"], "image");
    EXPECT_EQ(request["parts"][0]["filename"], "photo one.jpg");
    EXPECT_EQ(request["parts"][0]["size"], 21);

    // A refused upload says what was wrong, not only its status.
    const struct {
        // A 202 counts as a failure even with a url in its body. A text from "detail" or from the
        // "image" field is passed on, an empty 413 gets a wording of its own, and a 500 gets the
        // general server text.
        int status;
        const char *body;
        const char *error;
    } refusals[] = {
        {202, R"({"url": "x"})", "An unexpected error occurred. Please try again."},
        {500, R"({"url": "x"})", "Server error occurred. Please try again later."},
        {413, R"({"detail": "\"photo one.jpg\" is too large: at most 20 MB a file."})", "\"photo one.jpg\" is too large: at most 20 MB a file."},
        {413, "", "The file is too large to upload"},
        {400, R"({"image": ["\"photo one.jpg\" is not a picture (JPEG, PNG, GIF, WebP, BMP or TIFF)."]})",
         "\"photo one.jpg\" is not a picture (JPEG, PNG, GIF, WebP, BMP or TIFF)."},
    };
    for (const auto &r : refusals) {
        fault({{"path", "upload-image/"}, {"status", r.status}, {"body", r.body}, {"times", 1}});
        const Json failed = test::runTask(m_client->uploadImage(image));
        // The whole object is compared, so the url from a refused answer must not slip into the
        // result.
        EXPECT_EQ(failed, (Json{{"success", false}, {"error", r.error}})) << r.status << " " << r.body;
    }
    // The real back end refuses what is not a picture, and the answer names it.
    const QString notes = QDir(folder).filePath(QStringLiteral("notes.jpg"));
    {
        // The inner block closes the file, which writes its contents out before the upload reads
        // them.
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Paneer Tikka 160\n");
    }
    // The name ends in .jpg but the content is text, so the refusal rests on the content.
    EXPECT_EQ(test::runTask(m_client->uploadImage(notes)),
              (Json{{"success", false}, {"error", "\"notes.jpg\" is not a picture (JPEG, PNG, GIF, WebP, BMP or TIFF)."}}));
    // A null url under "data" is passed over and the search goes on to "image_url".
    fault({{"path", "upload-image/"}, {"status", 200}, {"body", R"({"data": {"url": null}, "image_url": "i"})"}, {"times", 1}});
    EXPECT_EQ(test::runTask(m_client->uploadImage(image))["url"], "i");
    EXPECT_EQ(test::runTask(m_client->uploadImage(QDir(folder).filePath(QStringLiteral("missing.jpg"))))["success"], false);

    // Fields: lists and maps JSON-encoded, other values as text.
    test::runTask(m_client->postMultipart(Json::parse(R"({"type": "product", "ids": [1, 2], "meta": {"a": 1}, "n": 5.0})"),
                                           {{QStringLiteral("image"), image}}));
    request = lastRequest();
    // Four fields and one file. The fields come first in their JSON order, so the indexes below
    // stand for ids, meta and n.
    ASSERT_EQ(request["parts"].size(), 5u);
    EXPECT_EQ(request["parts"][1]["value"], "[1,2]");
    EXPECT_EQ(request["parts"][2]["value"], R"({"a":1})");
    // The number keeps its fraction when it is written as text; it does not shrink to "5".
    EXPECT_EQ(request["parts"][3]["value"], "5.0");
    QDir(folder).removeRecursively();
}

TEST_F(ApiClientTest, MenuImageUploadUsesAPrivateCopyAndRemovesIt)
{
    signInClient();
    const QString folder = test::makeScratchDir(QStringLiteral("quorvel-menu-image"));
    const QString image = writeImage(folder, QStringLiteral("IMG_0001.png"));
    // An empty temporary directory of its own makes any copy left behind easy to detect.
    const QString privateTemp = test::makeScratchDir(QStringLiteral("quorvel-tmp"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Qt takes its temporary directory on Unix from TMPDIR, so the upload's copy is made in the
    // empty folder.
    qputenv("TMPDIR", privateTemp.toLocal8Bit());

    const Json ok = test::runTask(m_client->uploadMenuImage(image, QStringLiteral("Paneer  Tikka (Large)!")));
    EXPECT_EQ(ok["success"], true);
    test::TestJson request = lastRequest();
    // Type, product name and file, in this order.
    ASSERT_EQ(request["parts"].size(), 3u);
    EXPECT_EQ(request["parts"][0]["name"], "type");
    EXPECT_EQ(request["parts"][0]["value"], "product");
    // The name field goes out exactly as typed, double space included; just the file name is
    // tidied.
    EXPECT_EQ(request["parts"][1]["value"], "Paneer  Tikka (Large)!");
    // Lower case, runs of spaces and punctuation as single underscores, then 14 digits. The
    // extension is .jpg although the picked file ends in .png.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^paneer_tikka_large_\\d{14}\\.jpg$"))
                    .match(QString::fromStdString(request["parts"][2]["filename"].get<std::string>()))
                    .hasMatch())
        << request["parts"][2]["filename"];
    EXPECT_TRUE(QDir(privateTemp).isEmpty());

    fault({{"path", "upload-image/"}, {"status", 500}, {"body", R"({"message": "disk full"})"}, {"times", 1}});
    // Unlike uploadImage, this call throws on a refusal, and the copy must be removed on that path
    // too.
    EXPECT_THROW(test::runTask(m_client->uploadMenuImage(image, QStringLiteral("Dal"))), ApiException);
    EXPECT_TRUE(QDir(privateTemp).isEmpty());

    // Without a product name the picked file itself goes up.
    test::runTask(m_client->uploadMenuImage(image));
    request = lastRequest();
    // With no product name its field is left out, which leaves the type and the file.
    ASSERT_EQ(request["parts"].size(), 2u);
    EXPECT_EQ(request["parts"][1]["filename"], "IMG_0001.png");

    qputenv("TMPDIR", oldTmp);
    QDir(folder).removeRecursively();
    QDir(privateTemp).removeRecursively();
}

namespace {

// The message handler is a plain function that cannot capture anything, so it finds the test's
// list through this pointer. Null means the messages are dropped.
QStringList *g_logLines = nullptr;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_logLines)
        g_logLines->append(message);
}

}  // namespace

TEST_F(ApiClientTest, LoggedAnswersHideTokensAndNonces)
{
    QStringList lines;
    // Set before the handler is installed, so the first message already has a place to go.
    g_logLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const Json sent = test::runTask(m_client->post(QStringLiteral("organizations/send_otp/"),
                                                    Json{{"phone_number", "9876543210"}}));
    // The handler is restored before the assertions, as a failed one returns at once and would
    // leave messages going to a list that no longer exists.
    qInstallMessageHandler(previous);
    g_logLines = nullptr;
    ASSERT_TRUE(sent.contains("nonce")) << sent.dump();
    const QString nonce = QString::fromStdString(sent["nonce"].get<std::string>());
    // Each line contains the empty string, so an empty nonce would make the check below
    // meaningless.
    ASSERT_FALSE(nonce.isEmpty());
    bool sawResponse = false;
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(nonce)) << line.toStdString();
        sawResponse = sawResponse || line.startsWith(QLatin1String("response: "));
    }
    // Without at least one logged response, the search for the nonce would succeed on a log that
    // never held an answer.
    EXPECT_TRUE(sawResponse);
}
