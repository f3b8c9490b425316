#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace quorvel::backend {

// The back end's "now". Tests may move it (test hooks): it then runs on from
// the instant they set. Dates (reports, expense periods) are taken in the
// restaurant's zone, Asia/Kolkata.
class BackendClock
{
public:
    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs); }
    void setNow(const QDateTime &instant) { m_offsetMs = QDateTime::currentDateTimeUtc().msecsTo(instant); }
    void reset() { m_offsetMs = 0; }

    static QTimeZone zone() { return QTimeZone("Asia/Kolkata"); }
    QDate today() const { return now().toTimeZone(zone()).date(); }
    static QDate localDate(const QDateTime &t) { return t.toTimeZone(zone()).date(); }
    // Reads a time kept in a record (ISO-8601 text).
    static QDateTime parse(const QString &text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

    // "2026-12-17T10:15:30.123456+05:30" style, in the restaurant's zone.
    static QString iso(const QDateTime &t)
    {
        // The zone has had no daylight saving since 1945: the offset is fixed.
        return t.toTimeZone(zone()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000+05:30");
    }
    // Firestore timestampValue: "2026-12-17T04:45:30.123000Z".
    static QString utcIso(const QDateTime &t)
    {
        return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000")) + QLatin1Char('Z');
    }

private:
    qint64 m_offsetMs = 0;
};

}  // namespace quorvel::backend
