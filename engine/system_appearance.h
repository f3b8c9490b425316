#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace quorvel {

// The desktop's light or dark preference, read from the freedesktop settings
// portal (org.freedesktop.appearance color-scheme). When no portal answers the
// scheme stays Unknown and nothing follows from it.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { Unknown, Light, Dark };
    Q_ENUM(ColorScheme)

    explicit SystemAppearance(QObject *parent = nullptr);
    // For tests: read from the given bus instead of the session bus.
    SystemAppearance(const QDBusConnection &bus, QObject *parent = nullptr);

    ColorScheme colorScheme() const { return m_scheme; }
    // Reads the setting again; returns the scheme now held.
    ColorScheme refresh();

    // Portal value: 1 prefers dark, 2 prefers light, anything else no preference.
    static ColorScheme fromPortalValue(uint value);

signals:
    void colorSchemeChanged(quorvel::SystemAppearance::ColorScheme scheme);

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void subscribe();
    void apply(ColorScheme scheme);

    QDBusConnection m_bus;
    ColorScheme m_scheme = ColorScheme::Unknown;
};

}  // namespace quorvel
