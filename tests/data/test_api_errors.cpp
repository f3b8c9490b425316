/*
 * Checks how failed requests turn into text for the user, and the string helpers that build URLs,
 * file names, decoded bodies and loggable text. An answer's body goes through createApiError and
 * an exception through handleNetworkError; both yield an ApiError, whose type and response data
 * then decide userFriendlyMessage. The larger cases are tables walked with EXPECT macros, so one
 * failing row does not hide the rows after it. The tests share no state, but the URL test carries
 * one client through all its steps, and there the order matters.
 */
#include "app/api/api_client.h"
#include "app/api/network_exception.h"
#include "app/api/secret_redaction.h"
#include "app/api/timeout_exception.h"
#include "app/models/model_error.h"
#include "app/services/error_handler_service.h"
#include "app/utils/organization_slug.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The Json type must keep keys in document order. With sorted keys, first_name would come before
// phone_number in the first row of the validation table, and "Name bad" would win over the
// expected "Phone bad".
Json parse(const char *text) { return Json::parse(text); }

// Only the body varies here; status, type and the error's own message "m" are fixed. Rows without
// usable text expect the general sentence, which shows that a validation error does not fall back
// to its own message.
std::string userText(const char *body)
{
    return ApiError(400, QStringLiteral("m"), ApiErrorType::validation, parse(body)).userFriendlyMessage().toStdString();
}

}  // namespace

TEST(ApiError, ValidationMessageTable)
{
    // "message" is passed over while field keys are searched, even when it comes first, and counts
    // only if no field gave text. A number in a list becomes its text, so [5] gives "5", while an
    // object under an ordinary key such as "a" is skipped. "details" and "errors" are searched one
    // level deeper, and "details" may also be a plain string.
    struct Case {
        const char *body;
        const char *expected;
    } cases[] = {
        // Field messages in the answer's order win over "message".
        {R"({"phone_number": ["Phone bad"], "first_name": ["Name bad"], "message": "m"})", "Phone bad"},
        {R"({"first_name": ["Name bad"], "phone_number": ["Phone bad"]})", "Name bad"},
        {R"({"message": "m", "first_name": ["Name bad"]})", "Name bad"},
        // A null first element skips to the next key; so do empty lists and empty texts.
        {R"({"a": [null], "b": [], "c": "", "d": ["D"]})", "D"},
        {R"({"a": "plain text"})", "plain text"},
        {R"({"a": [5]})", "5"},
        {R"({"a": {"x": 1}, "message": "m"})", "m"},
        {R"({"details": "Details text", "message": "m"})", "Details text"},
        {R"({"details": {"phone_number": ["Customer already exists"]}, "message": "m"})", "Customer already exists"},
        {R"({"details": {"name": ["Name taken"]}})", "Name taken"},
        {R"({"details": {"name": "Name taken"}})", "Name taken"},
        {R"({"errors": {"table": ["Table taken"]}, "message": "m"})", "Table taken"},
        {R"({"message": "Invalid OTP"})", "Invalid OTP"},
        {R"({"detail": "Detail text"})", "Detail text"},
        {R"({"detail": 12})", "12"},
        // "error" is never used for the user text.
        {R"({"error": "Invalid status transition"})", "Please check your input and try again."},
        {R"({})", "Please check your input and try again."},
        {R"({"details": ""})", "Please check your input and try again."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(userText(c.body), c.expected) << c.body;
    // With no response data at all, the result is the same general sentence as for an empty
    // object.
    EXPECT_EQ(ApiError(400, QString(), ApiErrorType::validation).userFriendlyMessage(),
              "Please check your input and try again.");
}

TEST(ApiError, FixedTextsAndTextForm)
{
    struct Case {
        ApiErrorType type;
        const char *text;
        const char *name;
    } cases[] = {
        {ApiErrorType::networkError, "Please check your internet connection and try again.", "networkError"},
        {ApiErrorType::timeout, "Request timed out. Please try again.", "timeout"},
        {ApiErrorType::unauthorized, "Your session has expired. Please log in again.", "unauthorized"},
        {ApiErrorType::forbidden, "You don't have permission to perform this action.", "forbidden"},
        {ApiErrorType::notFound, "The requested resource was not found.", "notFound"},
        {ApiErrorType::serverError, "Server error occurred. Please try again later.", "serverError"},
        {ApiErrorType::rateLimited, "Too many requests. Please wait a moment and try again.", "rateLimited"},
        {ApiErrorType::parseError, "Invalid server response. Please try again.", "parseError"},
        {ApiErrorType::unknown, "An unexpected error occurred. Please try again.", "unknown"},
    };
    for (const auto &c : cases) {
        // Status 500 and a body with its own message go with every type, so the expected text can
        // only come from the type. Server words reach the user for validation errors, not for the
        // types in this table.
        const ApiError e(500, QStringLiteral("x"), c.type, parse(R"({"message": "server words"})"));
        EXPECT_EQ(e.userFriendlyMessage(), c.text);
        EXPECT_EQ(apiErrorTypeText(c.type), QStringLiteral("ApiErrorType.") + QLatin1String(c.name));
    }
    EXPECT_EQ(ApiError(404, QStringLiteral("Not here"), ApiErrorType::notFound).toString(),
              "ApiError(statusCode: 404, type: ApiErrorType.notFound, message: Not here)");
}

TEST(ErrorHandlerService, CreateApiErrorTable)
{
    // The message is looked up as "message", then "error", then "detail": the 403 row has the last
    // two and yields "No". A null is skipped, as in the 504 row, but a number under "message"
    // gives the whole body as text. Data is kept only for a JSON object, so [1] has none. Status
    // 501 maps to unknown although it is in the 5xx range.
    struct Case {
        int status;
        const char *body;
        ApiErrorType type;
        const char *message;
        bool hasData;
    } cases[] = {
        {400, R"({"phone_number": ["x"], "message": "Bad"})", ApiErrorType::validation, "Bad", true},
        {401, R"({"detail": "Invalid token."})", ApiErrorType::unauthorized, "Invalid token.", true},
        {403, R"({"error": "No", "detail": "d"})", ApiErrorType::forbidden, "No", true},
        {404, "<html><body>Not Found</body></html>", ApiErrorType::notFound, "<html><body>Not Found</body></html>", false},
        {429, R"({})", ApiErrorType::rateLimited, "Unknown error occurred", true},
        {500, "", ApiErrorType::serverError, "Server error occurred", false},
        {502, R"([1])", ApiErrorType::serverError, "Unknown error occurred", false},
        {503, R"({"message": 5})", ApiErrorType::serverError, R"({"message": 5})", true},
        {504, R"({"message": null, "error": "e"})", ApiErrorType::serverError, "e", true},
        {501, R"({"message": "m"})", ApiErrorType::unknown, "m", true},
        {405, R"({"message": "m"})", ApiErrorType::unknown, "m", true},
        {409, R"({"message": "m"})", ApiErrorType::unknown, "m", true},
        {422, R"({"message": "m"})", ApiErrorType::unknown, "m", true},
    };
    for (const auto &c : cases) {
        const QString body = QString::fromUtf8(c.body);
        // The same text is passed for both leading arguments, so the table cannot tell which of
        // them feeds the message and which the data.
        const ApiError e = ErrorHandlerService::createApiError(body, body, c.status);
        EXPECT_EQ(e.type(), c.type) << c.status;
        EXPECT_EQ(e.statusCode(), c.status);
        EXPECT_EQ(e.message(), c.message) << c.status;
        EXPECT_EQ(e.responseData().has_value(), c.hasData) << c.status;
    }
}

TEST(ErrorHandlerService, HandleNetworkErrorTable)
{
    const ApiError timeout = ErrorHandlerService::handleNetworkError(
        TimeoutException(std::chrono::seconds(30), QStringLiteral("Request timed out")));
    EXPECT_EQ(timeout.type(), ApiErrorType::timeout);
    EXPECT_EQ(timeout.message(), "Request timed out");
    // A timeout has no HTTP answer behind it, so the status is 0.
    EXPECT_EQ(timeout.statusCode(), 0);
    const ApiError network = ErrorHandlerService::handleNetworkError(NetworkException(QStringLiteral("Connection refused")));
    EXPECT_EQ(network.type(), ApiErrorType::networkError);
    EXPECT_EQ(network.message(), "Network connection failed");
    // The exception's type is plain AppException here; the words "NetworkException" in its text
    // are enough to class it as a network error. The message differs from the one for a real
    // NetworkException, so the two paths can be told apart.
    const ApiError mentioned =
        ErrorHandlerService::handleNetworkError(AppException(QStringLiteral("wrapped NetworkException: reset")));
    EXPECT_EQ(mentioned.type(), ApiErrorType::networkError);
    EXPECT_EQ(mentioned.message(), "Network connection error");
    // The "Exception: " prefix is the one AppException adds in its text form. A standard
    // exception, checked below, gives its bare what() text.
    const ApiError other = ErrorHandlerService::handleNetworkError(AppException(QStringLiteral("Boom")));
    EXPECT_EQ(other.type(), ApiErrorType::unknown);
    EXPECT_EQ(other.message(), "Exception: Boom");
    EXPECT_EQ(ErrorHandlerService::handleNetworkError(std::runtime_error("raw")).message(), "raw");
}

TEST(TimeoutException, TextForm)
{
    const TimeoutException e(std::chrono::seconds(30), QStringLiteral("Request timed out"));
    EXPECT_EQ(e.toString(), "TimeoutException after 0:00:30.000000: Request timed out");
    // 3,723,000,001 microseconds are 3600 s + 120 s + 3 s and 1 microsecond, hence 1:02:03.000001.
    // Hours are not padded, minutes and seconds take two digits and the fraction takes six.
    EXPECT_EQ(TimeoutException::formatDuration(std::chrono::microseconds(3'723'000'001)), "1:02:03.000001");
    EXPECT_EQ(NetworkException(QStringLiteral("refused")).toString(), "NetworkException: refused");
    EXPECT_EQ(AppException(QStringLiteral("x")).toString(), "Exception: x");
}

TEST(ApiClientHelpers, QueryEncoding)
{
    // Spaces become "+", so a real plus sign must be escaped as %2B or a server would read it as a
    // space. Other characters are escaped per UTF-8 byte, which turns "ä" into %C3%A4.
    EXPECT_EQ(ApiClient::encodeQuery({{QStringLiteral("q"), QStringLiteral("a b")},
                                      {QStringLiteral("plus"), QStringLiteral("1+1")},
                                      {QStringLiteral("name"), QString::fromUtf8("ä")},
                                      {QStringLiteral("keep"), QStringLiteral("-._~")},
                                      {QStringLiteral("amp"), QStringLiteral("a&b=c")}}),
              "q=a+b&plus=1%2B1&name=%C3%A4&keep=-._~&amp=a%26b%3Dc");
    // The map's order is kept, not sorted.
    EXPECT_EQ(ApiClient::encodeQuery({{QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("2")}}),
              "z=1&a=2");
    EXPECT_EQ(ApiClient::encodeQuery({}), "");
}

TEST(ApiClientHelpers, UrlBuildingAndSlugCheck)
{
    // The base address already ends in a slash, and the result must not double it. Until a slug is
    // set, "_" fills its place in the path.
    ApiClient client(QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(client.buildUrl(QStringLiteral("categories/")).toString(), "http://127.0.0.1:9/_/api/categories/");
    EXPECT_EQ(client.buildUrl(QStringLiteral("x/"), {}).toString(), "http://127.0.0.1:9/_/api/x/");  // no "?"
    // From here on the client holds a slug, and each later buildUrl call uses it instead of "_".
    client.setOrganizationSlug(QStringLiteral("acme-cafe"));
    EXPECT_EQ(client.buildUrl(QStringLiteral("orders/quick_bill/")).toString(),
              "http://127.0.0.1:9/acme-cafe/api/orders/quick_bill/");
    // A query already written into the endpoint stays a query; its "?" must not be escaped into
    // the path. The encoded form is compared because toString may show some escapes decoded.
    EXPECT_EQ(client.buildUrl(QStringLiteral("users/?staff=true")).toEncoded(),
              "http://127.0.0.1:9/acme-cafe/api/users/?staff=true");
    EXPECT_EQ(client.buildUrl(QStringLiteral("orders/"), {{QStringLiteral("q"), QStringLiteral("a b+c")}}).toEncoded(),
              "http://127.0.0.1:9/acme-cafe/api/orders/?q=a+b%2Bc");
    for (const char *bad : {"../admin", "a/b", "a b", "acme?x=1", "ä", ""}) {
        // The setter accepts each of these values; the check happens when a URL is built. A slash,
        // "?" or ".." in the slug would change the path or start a query. An empty slug also
        // throws and is not treated as unset, which would have given "_".
        client.setOrganizationSlug(QString::fromUtf8(bad));
        EXPECT_THROW(client.buildUrl(QStringLiteral("orders/")), AppException) << bad;
    }
    // The length limit is inclusive: 100 characters pass and 101 fail.
    EXPECT_TRUE(isValidOrganizationSlug(QString(100, QLatin1Char('a'))));
    EXPECT_FALSE(isValidOrganizationSlug(QString(101, QLatin1Char('a'))));
    // Clearing the token also drops the slug. The loop above left an empty but set slug, so this
    // step has something to remove.
    client.clearToken();
    EXPECT_FALSE(client.organizationSlug().has_value());
    // A base address without a final slash gets one, so endpoints can be appended directly.
    EXPECT_EQ(ApiClient(QStringLiteral("https://api.example.com/v1")).baseUrl(), "https://api.example.com/v1/");
}

TEST(ApiClientHelpers, MenuImageFileName)
{
    // A fixed time makes the suffix predictable: year, month, day, hour, minute and second without
    // separators, here 20240501102030.
    const QDateTime at(QDate(2024, 5, 1), QTime(10, 20, 30));
    // Characters other than letters, digits and whitespace are removed first, underscores
    // included, so "Dal_Makhani" becomes "dalmakhani". Only then does each run of whitespace turn
    // into one underscore; the other way round, the new underscores would be stripped as well. A
    // name in another script leaves an empty stem, and its inner space must not survive as a
    // second underscore. Slashes vanish too, so the result stays a single file name.
    struct Case {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Paneer  Tikka (Large)!", "paneer_tikka_large_20240501102030.jpg"},
        {"  Dal_Makhani  ", "dalmakhani_20240501102030.jpg"},
        {"पनीर टिक्का", "_20240501102030.jpg"},
        {"Tab\tand\nline", "tab_and_line_20240501102030.jpg"},
        {"../../etc/passwd", "etcpasswd_20240501102030.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApiClient::menuImageFileName(QString::fromUtf8(c.name), at), c.expected) << c.name;
}

TEST(ApiClientHelpers, BodyCharset)
{
    const QByteArray utf8 = QString::fromUtf8("पनीर").toUtf8();
    // JSON without a charset is read as UTF-8, unlike the text/html case below.
    EXPECT_EQ(ApiClient::decodeBodyText(utf8, "application/json"), QString::fromUtf8("पनीर"));
    EXPECT_EQ(ApiClient::decodeBodyText(utf8, "application/json; charset=utf-8"), QString::fromUtf8("पनीर"));
    EXPECT_EQ(ApiClient::decodeBodyText(utf8, "text/plain; charset=\"UTF-8\""), QString::fromUtf8("पनीर"));
    // Byte E9 alone is not valid UTF-8 but is "é" in Latin-1, which is the fallback when the
    // header names no charset, is empty, or names an unknown one.
    EXPECT_EQ(ApiClient::decodeBodyText("caf\xe9", "text/html"), QString::fromUtf8("café"));
    EXPECT_EQ(ApiClient::decodeBodyText("caf\xe9", ""), QString::fromUtf8("café"));
    EXPECT_EQ(ApiClient::decodeBodyText("caf\xe9", "text/html; charset=no-such-charset"), QString::fromUtf8("café"));
}

TEST(SecretRedaction, TokensCodesAndNoncesNeverReachTheLog)
{
    // The secrets sit at the top level and inside a nested object, so the search has to descend
    // into "user".
    const QString json = redactSecrets(R"({"token": "abc123", "user": {"id": 1, "auth_token": "zzz"},
                                           "nonce": "n-1", "otp_code": "123456", "message": "ok"})");
    EXPECT_FALSE(json.contains(QLatin1String("abc123")));
    EXPECT_FALSE(json.contains(QLatin1String("zzz")));
    EXPECT_FALSE(json.contains(QLatin1String("n-1")));
    EXPECT_FALSE(json.contains(QLatin1String("123456")));
    // Ordinary fields survive. The input has a space after the colon and the output has none, so
    // the JSON is written out anew, not edited in place.
    EXPECT_TRUE(json.contains(QLatin1String("\"message\":\"ok\"")));
    // The leading word and the missing brace make this invalid JSON, so secrets must be found in
    // the raw text. One value holds an escaped quote, and one key has no space after its colon.
    const QString broken = redactSecrets(R"(oops {"token": "abc\"123", "nonce":"x")");
    EXPECT_FALSE(broken.contains(QLatin1String("abc")));
    EXPECT_FALSE(broken.contains(QLatin1String("\"x\"")));
    EXPECT_EQ(redactSecrets("plain"), "plain");
}
