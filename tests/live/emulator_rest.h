#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel::test {

using RestJson = nlohmann::ordered_json;

// Typed values in the emulator's REST form.
RestJson fsInt(int64_t v);
RestJson fsDouble(double v);
RestJson fsString(const QString &v);
RestJson fsBool(bool v);
RestJson fsNull();
RestJson fsTimestampMicros(int64_t micros);
RestJson fsArray(const std::vector<RestJson> &values);
RestJson fsMap(const RestJson &fields);

// Writes and reads documents of one project of the Firestore emulator over its
// REST API, as the owner (past any rules). Calls block on a local event loop.
class EmulatorRest {
public:
    EmulatorRest(QString hostPort, QString projectId);

    const QString &projectId() const { return m_project; }
    const QString &hostPort() const { return m_host; }

    // `fields`: {"name": typed value, ...}. Creates or replaces the document.
    bool putDocument(const QString &path, const RestJson &fields);
    // Many at once, in commits of up to 500 writes: (path, fields) pairs.
    bool putDocuments(const std::vector<std::pair<QString, RestJson>> &documents);
    bool deleteDocument(const QString &path);
    // Deletes every document of the project.
    bool clear();
    // Document ids in the order runQuery returns them.
    std::vector<QString> runQueryIds(const QString &parentPath, const RestJson &structuredQuery);

    // A raw call: status code (0 on transport failure) and body.
    std::pair<int, QByteArray> call(const QByteArray &verb, const QString &url, const QByteArray &body = {});

private:
    QString documentsUrl() const;
    // A call that writes, made again when the emulator refused it for a
    // reason of its own (see the definition).
    std::pair<int, QByteArray> write(const QByteArray &verb, const QString &url, const QByteArray &body = {});
    QString m_host;
    QString m_project;
};

// A project id of the emulator unique to the running test case and process.
QString uniqueProjectId(const char *tag);

// Runs the event loop until `done` is true or `timeoutMs` passes; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);

}  // namespace quorvel::test
