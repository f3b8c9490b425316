#include "engine/system_appearance.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusInterface>

namespace quorvel {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's Read wraps the value in one or two variants.
QVariant unwrap(QVariant v)
{
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}
}  // namespace

SystemAppearance::SystemAppearance(QObject *parent)
    : SystemAppearance(QDBusConnection::sessionBus(), parent)
{
}

SystemAppearance::SystemAppearance(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    subscribe();
    refresh();
}

SystemAppearance::ColorScheme SystemAppearance::fromPortalValue(uint value)
{
    switch (value) {
    case 1: return ColorScheme::Dark;
    case 2: return ColorScheme::Light;
    default: return ColorScheme::Unknown;
    }
}

SystemAppearance::ColorScheme SystemAppearance::refresh()
{
    if (!m_bus.isConnected())
        return m_scheme;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return m_scheme;  // no portal: keep what we have
    const QVariant value = unwrap(reply.arguments().constFirst());
    bool ok = false;
    const uint v = value.toUInt(&ok);
    if (ok)
        apply(fromPortalValue(v));
    return m_scheme;
}

void SystemAppearance::subscribe()
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void SystemAppearance::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != kNamespace || key != kKey)
        return;
    bool ok = false;
    const uint v = unwrap(value.variant()).toUInt(&ok);
    if (ok)
        apply(fromPortalValue(v));
}

void SystemAppearance::apply(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged(scheme);
}

}  // namespace quorvel
