#pragma once

#include "app/theme/theme_mode.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quorvel {

// The theme mode chosen by the user (follow the system, light or dark), kept
// in the preference "theme_mode" (0 system, 1 light, 2 dark). Until the stored
// mode is read it is "system" with dark colours.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    using Mode = ThemeMode;

    // Whether the desktop prefers dark colours right now.
    using PlatformIsDark = std::function<bool()>;

    // Starts loading the stored mode (not awaited; `loaded()` follows).
    explicit ThemeProvider(QObject *parent = nullptr);
    // For tests: the platform's brightness from `platformIsDark`.
    ThemeProvider(PlatformIsDark platformIsDark, QObject *parent = nullptr);

    Mode themeMode() const { return m_mode; }
    bool isDarkMode() const { return m_isDarkMode; }
    bool isLoaded() const { return m_loaded; }

    // Sets the mode, stores it and notifies once it is stored. A failed write
    // reaches the caller; the mode is in effect in memory anyway.
    QCoro::Task<void> setThemeMode(Mode mode);
    // Dark becomes light; light or system becomes dark.
    QCoro::Task<void> toggleTheme();

    // The desktop's preference: the freedesktop appearance setting, else the
    // lightness of the application palette's window colour.
    static bool platformPrefersDark();

signals:
    void changed();
    void loaded();

private:
    QCoro::Task<void> load();
    bool darkFor(Mode mode) const;

    PlatformIsDark m_platformIsDark;
    Mode m_mode = Mode::System;
    bool m_isDarkMode = true;
    bool m_loaded = false;
};

}  // namespace quorvel
