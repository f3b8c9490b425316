#pragma once

#include "backend_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <vector>

namespace quorvel::backend {

// One part of a multipart/form-data body.
struct MultipartPart
{
    QString name;
    QString fileName;     // empty for a plain field
    QByteArray contentType;
    QByteArray data;
    bool isFile() const { return !fileName.isEmpty(); }
};

// One API call as the handlers see it: "/{slug}/api/{path}?{query}".
struct ApiRequest
{
    QString method;       // "GET", "POST"...
    QString slug;         // organization slug or "_"
    QString path;         // after "/api/", e.g. "orders/12/update_status/"
    QList<QPair<QString, QString>> query;  // in order, "+" and %XX decoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Json json;            // parsed body (null when empty or not JSON)
    bool jsonInvalid = false;
    bool jsonTooDeep = false;  // nested deeper than allowed: never parsed
    std::vector<MultipartPart> parts;

    QString queryValue(const QString &key) const
    {
        for (const auto &kv : query)
            if (kv.first == key) return kv.second;
        return {};
    }
    bool hasQuery(const QString &key) const
    {
        for (const auto &kv : query)
            if (kv.first == key) return true;
        return false;
    }
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
    const MultipartPart *part(const QString &name) const
    {
        for (const auto &p : parts)
            if (p.name == name) return &p;
        return nullptr;
    }
};

// A document write (or delete) into Cloud Firestore that belongs to an answer.
struct FirestoreWrite
{
    QString path;         // e.g. "orders/demo/orders/101"
    Json fields;          // Firestore "fields" map (typed values)
    bool remove = false;
};

// What a handler answers.
struct ApiReply
{
    int status = 200;
    Json body = Json::object();
    bool noBody = false;  // 204 and the like
    std::vector<FirestoreWrite> writes;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra answer headers (Retry-After)

    static ApiReply json(int status, Json body)
    {
        ApiReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static ApiReply empty(int status = 204)
    {
        ApiReply r;
        r.status = status;
        r.noBody = true;
        return r;
    }
    static ApiReply detail(int status, const char *text) { return json(status, Json{{"detail", text}}); }
    static ApiReply message(int status, const QString &text) { return json(status, Json{{"message", str(text)}}); }
    // 400 {"field": ["text"]}
    static ApiReply fieldError(const char *field, const QString &text)
    {
        Json body = Json::object();
        body[field] = Json::array({str(text)});
        return json(400, body);
    }
};

}  // namespace quorvel::backend
