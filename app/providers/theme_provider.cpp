/*
 * Holds the theme mode and the dark flag derived from it, and carries the mode between runs
 * through the storage manager. Construction starts load(), which waits for the store, takes over
 * the stored number and then emits changed() and loaded(). setThemeMode() changes both members
 * before it waits for the store, and emits changed() after the write attempt; toggleTheme() goes
 * through it.
 */
#include "app/providers/theme_provider.h"

#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "engine/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace quorvel {

namespace {
const QString kThemeModeKey = QStringLiteral("theme_mode");

// Numbers other than 1 and 2, say 0 or 7, become System, so an unexpected stored value still gives
// a usable mode.
ThemeMode modeFromNumber(int64_t value)
{
    switch (value) {
    case 1:
        return ThemeMode::Light;
    case 2:
        return ThemeMode::Dark;
    default:
        return ThemeMode::System;
    }
}
}  // namespace

ThemeProvider::ThemeProvider(QObject *parent) : ThemeProvider(&ThemeProvider::platformPrefersDark, parent) {}

ThemeProvider::ThemeProvider(PlatformIsDark platformIsDark, QObject *parent)
    : QObject(parent), m_platformIsDark(std::move(platformIsDark))
{
    load();  // runs until its first wait; the rest follows on the event loop
}

bool ThemeProvider::platformPrefersDark()
{
    SystemAppearance appearance;
    switch (appearance.colorScheme()) {
    case SystemAppearance::ColorScheme::Dark:
        return true;
    case SystemAppearance::ColorScheme::Light:
        return false;
    case SystemAppearance::ColorScheme::Unknown:
        break;
    }
    // The palette needs a QGuiApplication; without one the cast yields null and the answer is
    // light. Lightness runs from 0 to 255, so 30 counts as dark and 128 as light.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return false;
}

bool ThemeProvider::darkFor(Mode mode) const
{
    if (mode == Mode::Dark)
        return true;
    if (mode == Mode::System)
        return m_platformIsDark && m_platformIsDark();
    return false;
}

QCoro::Task<void> ThemeProvider::load()
{
    // The provider can be destroyed during the wait below; the guarded pointer is then null and no
    // member is touched.
    QPointer<ThemeProvider> self(this);
    StorageManager &store = StorageManager::instance();
    co_await store.initialize();
    if (!self)
        co_return;
    m_mode = modeFromNumber(store.getInt(kThemeModeKey).value_or(0));
    m_isDarkMode = darkFor(m_mode);
    m_loaded = true;
    emit changed();
    emit loaded();
}

QCoro::Task<void> ThemeProvider::setThemeMode(Mode mode)
{
    QPointer<ThemeProvider> self(this);
    m_mode = mode;
    m_isDarkMode = darkFor(mode);
    StorageManager &store = StorageManager::instance();
    co_await store.initialize();
    const bool written = co_await store.saveInt(kThemeModeKey, static_cast<int64_t>(mode));
    // The chosen theme applies for this run even when it cannot be kept for
    // the next one (the store has logged why).
    if (!written)
        log::warning(QStringLiteral("The theme mode could not be saved; it applies until the application closes"));
    if (self)
        emit changed();
}

QCoro::Task<void> ThemeProvider::toggleTheme()
{
    const Mode next = m_mode == Mode::Dark ? Mode::Light : Mode::Dark;
    co_await setThemeMode(next);
}

}  // namespace quorvel
