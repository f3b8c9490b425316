#pragma once

#include "app/utils/json.h"

#include <QString>
#include <memory>

namespace quorvel {

// What the machine tells about itself. The default reader asks the system;
// tests give their own.
class DevicePlatformReader {
public:
    virtual ~DevicePlatformReader() = default;
    // A stable id of this machine for this application (never the raw
    // system machine id); empty when there is none. May throw.
    virtual QString machineId() const = 0;
    virtual QString computerName() const = 0;
    virtual QString productName() const = 0;
    virtual QString osVersion() const = 0;  // "major.minor.build"
    virtual int logicalProcessorCount() const = 0;
};

// The description of this machine that the sign-in sends to the back end.
class DeviceInfoUtil {
public:
    DeviceInfoUtil() = delete;

    // "device_id", "device_name", "device_type", "device_model",
    // "device_manufacturer", "os_version". Never throws: a failure of the
    // reader gives the fallback description.
    static Json getDeviceInfo();
    static Json getDeviceInfo(const DevicePlatformReader &reader);
    // "device_id", "device_name", "device_type" only.
    static Json getBasicDeviceInfo();
    static Json getBasicDeviceInfo(const DevicePlatformReader &reader);

    // The reader used by the no-argument forms (the system's by default).
    static const DevicePlatformReader &systemReader();

    // HMAC-SHA256 of the system machine id keyed with this application's
    // fixed id, as 32 hex digits: stable per machine, and the confidential
    // system id itself never leaves the machine.
    static QString appSpecificMachineId(const QByteArray &systemMachineId);
};

}  // namespace quorvel
