// A recording notification server for the tests: owns
// org.freedesktop.Notifications on the bus in DBUS_SESSION_BUS_ADDRESS and
// appends one JSON line per call to the file given with --out.
//   --caps body,body-markup   capabilities to report
//   --hang                    never answer Notify
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The public slots are the bus methods: main() exports them, and the class info names the
// interface they appear under, which Qt would otherwise derive from the class name. QDBusContext
// gives a slot access to the call it is serving, so connection() and setDelayedReply() work only
// inside such a call.
class Server : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    Server(QString out, QStringList caps, bool hang) : m_out(std::move(out)), m_caps(std::move(caps)), m_hang(hang) {}

public slots:
    QStringList GetCapabilities() { return m_caps; }
    // The return value is the first reply argument and the reference parameters follow it in
    // order, so the caller receives name, vendor, version and specification version.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("quorvel-tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifyd");
    }
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        // Marking the reply as delayed keeps Qt from sending the 0 below. Nothing sends a reply
        // later, so the caller waits until its own timeout, and the call is not recorded.
        if (m_hang) {
            setDelayedReply(true);
            return 0;
        }
        // A replaced notification keeps its id, and new ones count up from 1. Calls with
        // replaces_id 0, 1 and 0 return 1, 1 and 2.
        const uint id = replacesId != 0 ? replacesId : ++m_counter;
        QJsonObject hintObject;
        // Hint values are flattened to text, so a boolean true is recorded as the string "true".
        for (auto it = hints.begin(); it != hints.end(); ++it)
            hintObject.insert(it.key(), it.value().toString());
        // The ids are widened to qint64 because QJsonValue has no constructor for uint and the
        // conversion would be ambiguous.
        record(QJsonObject{{QStringLiteral("call"), QStringLiteral("Notify")},
                           {QStringLiteral("app_name"), appName},
                           {QStringLiteral("replaces_id"), static_cast<qint64>(replacesId)},
                           {QStringLiteral("app_icon"), icon},
                           {QStringLiteral("summary"), summary},
                           {QStringLiteral("body"), body},
                           {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
                           {QStringLiteral("hints"), hintObject},
                           {QStringLiteral("expire_timeout"), timeout},
                           {QStringLiteral("returned_id"), static_cast<qint64>(id)}});
        return id;
    }
    void CloseNotification(uint id)
    {
        record(QJsonObject{{QStringLiteral("call"), QStringLiteral("CloseNotification")}, {QStringLiteral("id"), static_cast<qint64>(id)}});
        // The signal goes out for whatever id was passed, whether or not Notify returned it
        // before.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("NotificationClosed"));
        // The u suffix matters: both arguments must travel as unsigned 32-bit values, and a plain
        // 3 would change the signal's signature.
        signal << id << 3u;
        connection().send(signal);
    }

private:
    void record(const QJsonObject &line)
    {
        // Opened and closed for each call, so the line is in the file before the slot returns and
        // its reply is sent. Compact JSON holds no line breaks, which keeps one call to one line.
        QFile file(m_out);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }

    QString m_out;
    QStringList m_caps;
    bool m_hang;
    uint m_counter = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("record file"), QStringLiteral("path")});
    parser.addOption({QStringLiteral("caps"), QStringLiteral("capabilities"), QStringLiteral("list"), QStringLiteral("body")});
    parser.addOption({QStringLiteral("hang"), QStringLiteral("never answer Notify")});
    parser.process(app);
    // Without --caps the list is just body; an empty value gives an empty list, because empty
    // parts are skipped.
    Server server(parser.value(QStringLiteral("out")), parser.value(QStringLiteral("caps")).split(QLatin1Char(','), Qt::SkipEmptyParts),
                  parser.isSet(QStringLiteral("hang")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name is claimed, so a client that sees the name appear
    // can already call it. If either step fails, for instance because the name is taken, the
    // process exits with 2.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 2;
    return app.exec();
}

#include "fake_notifyd.moc"
