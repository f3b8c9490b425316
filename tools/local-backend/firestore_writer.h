#pragma once

#include "http_exchange.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <functional>

namespace quorvel::backend {

// Writes documents into the Cloud Firestore emulator over its REST API, all
// writes of one answer in one atomic commit, as the owner ("Bearer owner").
class FirestoreWriter : public QObject
{
    Q_OBJECT
public:
    explicit FirestoreWriter(QObject *parent = nullptr) : QObject(parent) {}

    // host "127.0.0.1:PORT"; an empty host turns writing off.
    void configure(const QString &host, const QString &project);
    bool enabled() const { return !m_host.isEmpty(); }
    QString project() const { return m_project; }

    // One atomic commit of at most kMaxWrites writes. Calls `done` with an
    // empty text on success, else the failure; `refused` is true when Cloud
    // Firestore answered that the writes themselves are invalid (a 4xx other
    // than a time-out or a rate limit), so sending them again cannot help.
    static constexpr size_t kMaxWrites = 500;
    void commit(const std::vector<FirestoreWrite> &writes, std::function<void(QString error, bool refused)> done);
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Reads one document; `done` gets the HTTP status (0: no answer).
    void read(const QString &path, std::function<void(int status)> done);

    // Typed Firestore values.
    static Json integer(qint64 v) { return Json{{"integerValue", std::to_string(v)}}; }
    static Json number(double v) { return Json{{"doubleValue", v}}; }
    static Json text(const QString &v) { return Json{{"stringValue", str(v)}}; }
    static Json boolean(bool v) { return Json{{"booleanValue", v}}; }
    static Json null() { return Json{{"nullValue", nullptr}}; }
    static Json timestamp(const QString &utcIso) { return Json{{"timestampValue", str(utcIso)}}; }
    static Json array(const Json &values) { return Json{{"arrayValue", Json{{"values", values}}}}; }
    static Json map(const Json &fields) { return Json{{"mapValue", Json{{"fields", fields}}}}; }
    // A text or null from a record's value.
    static Json textOrNull(const Json &v) { return v.is_string() ? text(qstr(v.get<std::string>())) : null(); }
    static Json intOrNull(const Json &v) { return v.is_number_integer() ? integer(v.get<qint64>()) : null(); }

private:
    QNetworkAccessManager m_net;
    QString m_host;
    QString m_project;
    int m_timeoutMs = 30000;
};

}  // namespace quorvel::backend
