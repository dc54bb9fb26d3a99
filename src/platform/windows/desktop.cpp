#include "platform/desktop.h"

#include <allegro.h>
#include <winalleg.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The dots an inch at which Windows shows programs at their own size.
constexpr int plain_dpi = 96;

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
