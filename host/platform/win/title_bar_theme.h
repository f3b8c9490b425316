#pragma once

#ifdef _WIN32

#include <QAbstractNativeEventFilter>
#include <windows.h>

namespace quorvel::host::win {

// Dark or light title bar from the user's app theme: the DWORD
// AppsUseLightTheme under HKCU\Software\Microsoft\Windows\CurrentVersion\
// Themes\Personalize; 0 turns the dark title bar on, any other value off, and
// nothing changes when the value cannot be read.
void ApplyTitleBarTheme(HWND window);

// Applies the theme again whenever the system's colourisation changes.
class TitleBarThemeFollower : public QAbstractNativeEventFilter {
public:
    explicit TitleBarThemeFollower(HWND window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    HWND m_window;
};

}  // namespace quorvel::host::win

#endif
