#pragma once

#include <QString>
#include <QThread>
#include <QVariant>

namespace quorvel::test {

class FakeSettingsPortalObject;

// A stand-in for the desktop's settings portal (org.freedesktop.portal.Desktop
// at /org/freedesktop/portal/desktop, interface org.freedesktop.portal.Settings)
// on a given bus. It answers Read for org.freedesktop.appearance color-scheme
// and emits SettingChanged. It runs on its own thread, so that a client on the
// test's thread may call it with a blocking call.
class FakeSettingsPortal {
public:
    // `serviceName` lets a test play an impostor under another name.
    explicit FakeSettingsPortal(const QString &busAddress,
                                const QString &serviceName = QStringLiteral("org.freedesktop.portal.Desktop"));
    ~FakeSettingsPortal();

    bool isRegistered() const { return m_registered; }

    // The value Read answers with (wrapped in two variants, as the portal
    // does). An invalid QVariant makes Read fail with the portal's NotFound error.
    void setColorScheme(const QVariant &value);
    // Emits SettingChanged(nameSpace, key, value) and, for the color-scheme
    // key, keeps the value for later reads.
    void emitSettingChanged(const QString &nameSpace, const QString &key, const QVariant &value);

private:
    QThread m_thread;
    FakeSettingsPortalObject *m_object = nullptr;
    bool m_registered = false;
};

}  // namespace quorvel::test
