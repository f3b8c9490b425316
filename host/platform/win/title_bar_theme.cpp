/*
 * Sets the title bar's dark mode from a registry value, once on request and again when the
 * follower sees a colour change. The follower keeps only the window handle and reads the registry
 * anew each time.
 */
#ifdef _WIN32

#include "host/platform/win/title_bar_theme.h"

#include <dwmapi.h>

namespace quorvel::host::win {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDKs do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;
}  // namespace

void ApplyTitleBarTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof lightTheme;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER,
                                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark);
}

bool TitleBarThemeFollower::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The message pointer is a MSG only for this event type, so the test must come before the
    // cast.
    if (eventType != "windows_generic_MSG")
        return false;
    const auto *msg = static_cast<const MSG *>(message);
    if (msg->hwnd == m_window && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        ApplyTitleBarTheme(m_window);
    // False lets Qt go on handling the message.
    return false;
}

}  // namespace quorvel::host::win

#endif
