/*
 * Describes this machine as a JSON object, reading it through a DevicePlatformReader so that the
 * source can be replaced. The device id comes from the machine id, or failing that from the
 * computer name and processor count, or at last from the clock. The basic form is cut out of the
 * full one, so both follow the same rules. An exception while reading discards what was gathered
 * and gives the fallback description instead.
 */
#include "app/utils/device_info_util.h"

#include "app/utils/clock.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QThread>
#include <exception>

namespace quorvel {

namespace {

const QString kDeviceType = QStringLiteral("Windows");

class SystemDeviceReader final : public DevicePlatformReader {
public:
    QString machineId() const override
    {
        QFile file(QStringLiteral("/etc/machine-id"));
        // An unreadable or blank file gives an empty id, which sends getDeviceInfo() to its
        // substitute ids.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray id = file.readAll().trimmed();
        if (id.isEmpty())
            return {};
        return DeviceInfoUtil::appSpecificMachineId(id);
    }
    QString computerName() const override { return QSysInfo::machineHostName(); }
    QString productName() const override { return QSysInfo::prettyProductName(); }
    QString osVersion() const override
    {
        const QOperatingSystemVersion v = QOperatingSystemVersion::current();
        // Qt reports unknown version parts as -1. An unknown major version falls back to the
        // kernel version, while unknown later parts become 0, so 10, -1, -1 reads "10.0.0".
        if (v.majorVersion() >= 0)
            return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(qMax(0, v.minorVersion())).arg(qMax(0, v.microVersion()));
        return QSysInfo::kernelVersion();
    }
    int logicalProcessorCount() const override { return QThread::idealThreadCount(); }
};

QString nowMillis()
{
    return QString::number(Clock::current().now().millis());
}

Json fallbackInfo()
{
    Json out = Json::object();
    // Carries the time in milliseconds, so calls at different times give different ids, such as
    // "fallback_windows_1000" at 1000 ms.
    out["device_id"] = (QStringLiteral("fallback_") + kDeviceType.toLower() + QLatin1Char('_') + nowMillis()).toStdString();
    out["device_name"] = "Windows Device";
    out["device_type"] = kDeviceType.toStdString();
    out["device_model"] = "Unknown";
    out["device_manufacturer"] = "Unknown";
    out["os_version"] = "Unknown";
    return out;
}

}  // namespace

QString DeviceInfoUtil::appSpecificMachineId(const QByteArray &systemMachineId)
{
    // Fixed id of this application; changing it changes every device id.
    static const QByteArray appId = QByteArrayLiteral("5b0f6c1e-8d0a-4a4e-9c57-7f3f2a6d9e41");
    // The first argument is the message and the second the key: the machine id is the key here.
    // Swapping them would change every device id.
    const QByteArray mac = QMessageAuthenticationCode::hash(appId, systemMachineId, QCryptographicHash::Sha256);
    // Half of the 32-byte digest is kept; 16 bytes make 32 hex digits.
    return QString::fromLatin1(mac.left(16).toHex());
}

const DevicePlatformReader &DeviceInfoUtil::systemReader()
{
    static const SystemDeviceReader reader;
    return reader;
}

Json DeviceInfoUtil::getDeviceInfo()
{
    return getDeviceInfo(systemReader());
}

Json DeviceInfoUtil::getDeviceInfo(const DevicePlatformReader &reader)
{
    try {
        const QString name = reader.computerName();
        QString id = reader.machineId();
        if (id.isEmpty()) {
            // A machine named "till" with 4 logical processors becomes "windows_till_4", which
            // holds until either changes. Without a name only the time is left, and that id does
            // not repeat from one call to a later one.
            if (!name.isEmpty())
                id = QStringLiteral("windows_") + name + QLatin1Char('_') + QString::number(reader.logicalProcessorCount());
            else
                id = QStringLiteral("windows_") + nowMillis();
        }
        const QString model = reader.productName();
        Json out = Json::object();
        out["device_id"] = id.toStdString();
        out["device_name"] = (name.isEmpty() ? QStringLiteral("Windows Device") : name).toStdString();
        out["device_type"] = kDeviceType.toStdString();
        out["device_model"] = (model.isEmpty() ? QStringLiteral("Windows PC") : model).toStdString();
        out["device_manufacturer"] = "Microsoft";
        out["os_version"] = reader.osVersion().toStdString();
        return out;
    } catch (...) {
        return fallbackInfo();
    }
}

Json DeviceInfoUtil::getBasicDeviceInfo()
{
    return getBasicDeviceInfo(systemReader());
}

Json DeviceInfoUtil::getBasicDeviceInfo(const DevicePlatformReader &reader)
{
    const Json full = getDeviceInfo(reader);
    Json out = Json::object();
    // Normal and fallback descriptions both hold these keys. That matters because full is const,
    // and operator[] on a const object must not be given a missing key.
    for (const char *key : {"device_id", "device_name", "device_type"})
        out[key] = full[key];
    return out;
}

}  // namespace quorvel
