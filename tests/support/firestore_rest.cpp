/*
 * Maps document paths to blocking REST calls on the emulator and turns Firestore's typed values
 * into plain JSON. The calls share only the project, the host and the owner headers, so they need
 * no particular order among themselves. The conversion is separate and needs no server: plain()
 * walks the fields of a map, plainValue() unwraps one value, and they call each other for nested
 * data.
 */
#include "tests/support/firestore_rest.h"

#include "tests/support/test_env.h"

namespace quorvel::test {

namespace {

const QList<QPair<QByteArray, QByteArray>> kOwner{{"Authorization", "Bearer owner"}, {"Content-Type", "application/json"}};

}  // namespace

FirestoreRest::FirestoreRest(QString project, QString host) : m_project(std::move(project)), m_host(std::move(host))
{
    // The fallback can be empty too, and available() then returns false.
    if (m_host.isEmpty()) m_host = firestoreEmulatorHost();
}

QString FirestoreRest::documentsUrl() const
{
    // Ends in a slash, so paths are appended without a leading one.
    return QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/").arg(m_host, m_project);
}

std::optional<TestJson> FirestoreRest::get(const QString &path) const
{
    const HttpResult r = httpCall("GET", QUrl(documentsUrl() + path), {}, kOwner);
    // No answer at all has status 0 and ends here as well, so an empty result does not prove that
    // the document is missing.
    if (r.status != 200) return std::nullopt;
    const TestJson doc = r.json();
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

// Follows nextPageToken from page to page, at most 300 documents each, so 650 documents take at
// least three calls. A failed page ends the loop, and the documents gathered so far are returned.
std::vector<TestJson> FirestoreRest::list(const QString &collectionPath) const
{
    std::vector<TestJson> out;
    QString pageToken;
    do {
        QString url = documentsUrl() + collectionPath + QStringLiteral("?pageSize=300&orderBy=__name__");
        // The token is opaque text and may hold characters that have a meaning in a query, such as
        // + or =.
        if (!pageToken.isEmpty()) url += QStringLiteral("&pageToken=") + QString::fromUtf8(QUrl::toPercentEncoding(pageToken));
        const HttpResult r = httpCall("GET", QUrl(url), {}, kOwner);
        const TestJson page = r.json();
        if (r.status != 200 || !page.is_object()) break;
        if (page.contains("documents"))
            for (const auto &d : page["documents"]) out.push_back(d);
        pageToken = QString::fromStdString(page.value("nextPageToken", ""));
    } while (!pageToken.isEmpty());
    return out;
}

bool FirestoreRest::write(const QString &path, const TestJson &fields) const
{
    // No update mask is sent, so fields of an existing document that are not in `fields` are
    // dropped.
    const HttpResult r = httpCall("PATCH", QUrl(documentsUrl() + path), QByteArray::fromStdString(TestJson{{"fields", fields}}.dump()), kOwner);
    return r.status == 200;
}

bool FirestoreRest::remove(const QString &path) const
{
    return httpCall("DELETE", QUrl(documentsUrl() + path), {}, kOwner).status == 200;
}

bool FirestoreRest::wipe() const
{
    // The reset endpoint lies outside the /v1/ tree, so documentsUrl() cannot be used.
    const QUrl url(QStringLiteral("http://%1/emulator/v1/projects/%2/databases/(default)/documents").arg(m_host, m_project));
    return httpCall("DELETE", url, {}, kOwner).status == 200;
}

TestJson FirestoreRest::plainValue(const TestJson &v)
{
    if (!v.is_object() || v.empty()) return nullptr;
    // A typed value is an object whose single key names the type, as in {"integerValue": "101"}.
    const auto first = v.begin();
    const std::string type = first.key();
    const TestJson &value = first.value();
    // The REST API sends 64-bit integers as text: "101" becomes the number 101.
    if (type == "integerValue") return value.is_string() ? TestJson(std::stoll(value.get<std::string>())) : value;
    if (type == "doubleValue" || type == "booleanValue" || type == "stringValue" || type == "timestampValue"
        || type == "referenceValue" || type == "bytesValue")
        return value;
    if (type == "arrayValue") {
        TestJson out = TestJson::array();
        // An empty array arrives without "values" and must still give [].
        if (value.contains("values"))
            for (const auto &e : value["values"]) out.push_back(plainValue(e));
        return out;
    }
    if (type == "mapValue") return plain(value.value("fields", TestJson::object()));
    // Reached by nullValue and by types not handled above, such as geoPointValue.
    return nullptr;
}

TestJson FirestoreRest::plain(const TestJson &fields)
{
    TestJson out = TestJson::object();
    if (!fields.is_object()) return out;
    for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = plainValue(it.value());
    return out;
}

}  // namespace quorvel::test
