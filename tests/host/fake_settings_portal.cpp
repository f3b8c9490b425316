/*
 * Runs a QObject on its own thread and exports it on D-Bus through an adaptor that answers reads
 * of one stored setting. The constructor starts the thread and waits while the object connects and
 * registers; the destructor undoes this in reverse. The stored value is shared by the caller's
 * thread and the portal's thread, so its mutex guards both sides. Signals are handed over to the
 * portal's thread and leave through the adaptor.
 */
#include "tests/host/fake_settings_portal.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>

namespace quorvel::test {

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
}  // namespace

// The exported object; lives on the portal's thread.
class FakeSettingsPortalObject : public QObject {
    Q_OBJECT
public:
    QMutex mutex;
    QVariant colorScheme;
    QString connectionName;
    QString serviceName;

public slots:
    bool setUp(const QString &address);
    void tearDown();
    void emitChanged(const QString &nameSpace, const QString &key, const QVariant &value);
};

// Parented to the exported object, which owns it; registerObject exports such adaptors by default,
// so the public slots become bus methods.
class SettingsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    SettingsAdaptor(FakeSettingsPortalObject *parent, const QDBusConnection &bus)
        : QDBusAbstractAdaptor(parent), m_portal(parent), m_bus(bus)
    {
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key, const QDBusMessage &message)
    {
        QVariant value;
        if (nameSpace == kNamespace && key == kKey) {
            QMutexLocker lock(&m_portal->mutex);
            value = m_portal->colorScheme;
        }
        if (!value.isValid()) {
            // Stops Qt from also sending the return value, so the error sent by hand is the one
            // reply.
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                QStringLiteral("Requested setting not found")));
            return {};
        }
        // A stored 1 travels as a variant holding a variant holding 1.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    FakeSettingsPortalObject *m_portal;
    QDBusConnection m_bus;
};

bool FakeSettingsPortalObject::setUp(const QString &address)
{
    // The object's address keeps the connection name distinct between portals alive at the same
    // time, so they don't share a connection.
    connectionName = QStringLiteral("fake-portal-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
    if (!bus.isConnected())
        return false;
    new SettingsAdaptor(this, bus);
    // The object goes first: a client that sees the service name can already call the path.
    return bus.registerObject(kPath, this) && bus.registerService(serviceName);
}

void FakeSettingsPortalObject::tearDown()
{
    QDBusConnection bus(connectionName);
    bus.unregisterService(serviceName);
    bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(connectionName);
}

void FakeSettingsPortalObject::emitChanged(const QString &nameSpace, const QString &key, const QVariant &value)
{
    if (auto *adaptor = findChild<SettingsAdaptor *>())
        emit adaptor->SettingChanged(nameSpace, key, QDBusVariant(value));
}

FakeSettingsPortal::FakeSettingsPortal(const QString &busAddress, const QString &serviceName)
{
    m_object = new FakeSettingsPortalObject;
    m_object->serviceName = serviceName;
    m_object->moveToThread(&m_thread);
    // The object and its adaptor must die on their own thread.
    QObject::connect(&m_thread, &QThread::finished, m_object, &QObject::deleteLater);
    m_thread.start();
    // Blocks until setUp has returned, so m_registered is final once the constructor ends.
    QMetaObject::invokeMethod(m_object, "setUp", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, m_registered),
                              Q_ARG(QString, busAddress));
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    // Needs the thread's event loop, so it comes before quit(); afterwards the blocking call would
    // never return.
    QMetaObject::invokeMethod(m_object, "tearDown", Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FakeSettingsPortal::setColorScheme(const QVariant &value)
{
    QMutexLocker lock(&m_object->mutex);
    m_object->colorScheme = value;
}

void FakeSettingsPortal::emitSettingChanged(const QString &nameSpace, const QString &key, const QVariant &value)
{
    // Stored before the signal goes out, so a client that reads again on the signal gets the new
    // value. Other keys are signalled but not kept.
    if (nameSpace == kNamespace && key == kKey)
        setColorScheme(value);
    QMetaObject::invokeMethod(m_object, "emitChanged", Qt::BlockingQueuedConnection, Q_ARG(QString, nameSpace),
                              Q_ARG(QString, key), Q_ARG(QVariant, value));
}

}  // namespace quorvel::test

#include "fake_settings_portal.moc"
