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

// The dots an inch of the primary monitor, where the window opens. The manifest says the game
// handles them itself (per monitor): Windows reports each monitor's own and leaves the window's
// pixels unstretched. GetDpiForMonitor is Windows 8.1's; Windows 7 has the system's only.
int desktop_scale() {
    using dpi_for_monitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const HMODULE shcore = LoadLibraryW(L"shcore.dll");
    // Through void*: a function's address is cast to the type it has.
    const auto for_monitor = shcore ? reinterpret_cast<dpi_for_monitor>(reinterpret_cast<void*>(
                                          GetProcAddress(shcore, "GetDpiForMonitor")))
                                    : nullptr;
    UINT x = 0, y = 0;
    int dpi = 0;
    constexpr int effective_dpi = 0;  // MDT_EFFECTIVE_DPI
    if (for_monitor &&
        for_monitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), effective_dpi, &x, &y) == S_OK)
        dpi = static_cast<int>(x);
    if (shcore) FreeLibrary(shcore);
    if (dpi <= 0) {
        const HDC screen = GetDC(nullptr);
        dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : plain_dpi;
        if (screen) ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? (dpi * 100 + plain_dpi / 2) / plain_dpi : 100;
}

// The user's roaming application data (%APPDATA%), where Windows programs keep their settings.
std::filesystem::path settings_folder() {
    const wchar_t* folder = _wgetenv(L"APPDATA");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path();
}

const char* settings_folder_rule() { return "%APPDATA%\\magicbats\\settings"; }

const char* no_settings_folder() { return "APPDATA is not set"; }

// Beside magicbats.exe, in the zip and in the installed folder.
const char* manual_name() { return "README.txt"; }

screen_area primary_monitor() {
    return area_of(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

screen_area window_monitor() {
    return area_of(MonitorFromWindow(win_get_window(), MONITOR_DEFAULTTONEAREST));
}

// The key's state as the system holds it, whichever window has the keyboard.
bool fullscreen_key_down() { return (GetAsyncKeyState(VK_F11) & 0x8000) != 0; }
