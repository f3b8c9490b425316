#include "engine/system_appearance.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusInterface>
#include <QDebug>
#include <optional>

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

// The setting is a uint32; a value of any other type (a text "1", say) is no
// answer at all rather than a scheme.
std::optional<uint> schemeNumber(const QVariant &wrapped)
{
    const QVariant v = unwrap(wrapped);
    switch (v.typeId()) {
    case QMetaType::UInt:
        return v.toUInt();
    case QMetaType::Int:
        return v.toInt() >= 0 ? std::optional<uint>(static_cast<uint>(v.toInt())) : std::nullopt;
    default:
        return std::nullopt;
    }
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
    if (const auto number = schemeNumber(reply.arguments().constFirst()))
        apply(fromPortalValue(*number));
    return m_scheme;
}

void SystemAppearance::subscribe()
{
    if (!m_bus.isConnected())
        return;
    // The bus library finds the slot's argument types by name, and knows
    // QDBusVariant by name only once it is registered; without this the
    // subscription fails, silently, in any process that has not used it yet.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qWarning().noquote() << "⚠️ Cannot follow changes of the desktop's light/dark setting";
}

void SystemAppearance::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != kNamespace || key != kKey)
        return;
    if (const auto number = schemeNumber(value.variant()))
        apply(fromPortalValue(*number));
}

void SystemAppearance::apply(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged(scheme);
}

}  // namespace quorvel
