#include <allegro.h>
#include <winalleg.h>

#include <cstdlib>
#include <filesystem>

#include "platform.h"

namespace {

// The dots an inch at which Windows shows programs at their own size.
constexpr int plain_dpi = 96;

screen_area area_of(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) {
        int w = 0, h = 0;
        get_desktop_resolution(&w, &h);
        return {0, 0, w, h};
    }
    const RECT& r = info.rcMonitor;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

// The desktop's dots an inch, to a program that does not say it handles them itself (the game
// does not): then Windows scales the window itself and reports 96, the plain size.
int desktop_scale() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : plain_dpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? (dpi * 100 + plain_dpi / 2) / plain_dpi : 100;
}

// The user's roaming application data (%APPDATA%), where Windows programs keep their settings.
std::filesystem::path settings_folder() {
    const wchar_t* folder = _wgetenv(L"APPDATA");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path();
}

screen_area primary_monitor() {
    return area_of(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

screen_area window_monitor() {
    return area_of(MonitorFromWindow(win_get_window(), MONITOR_DEFAULTTONEAREST));
}

// The key's state as the system holds it, whichever window has the keyboard.
bool fullscreen_key_down() { return (GetAsyncKeyState(VK_F11) & 0x8000) != 0; }
