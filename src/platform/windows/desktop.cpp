#include "platform/desktop.h"

#include <allegro.h>
#include <winalleg.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_names.h"

namespace {

// The dots an inch at which Windows shows programs at their own size.
constexpr int plain_dpi = 96;

std::wstring program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got < path.size()) return path.substr(0, got);
        path.resize(path.size() * 2);
    }
}

// The path with its real names, where Windows gave it in the short (8.3) form.
std::wstring long_form(const std::wstring& path) {
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::wstring out(size, L'\0');
    const DWORD got = GetLongPathNameW(path.c_str(), out.data(), size);
    return got > 0 && got < size ? out.substr(0, got) : path;
}

// The game's texts and the file names in them are UTF-8 (file_names.h).
std::wstring wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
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
    if (for_monitor && for_monitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY),
                                   effective_dpi, &x, &y) == S_OK)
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

// The pictures go with the game, wherever it was installed or unpacked: Data beside the .exe.
std::string installed_picture_folder(const std::string&) {
    std::wstring folder = long_form(program_path());
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return file_name(std::filesystem::path(folder + L"Data"));
}

// A message box of the game's own, after its window has closed; the game ends once the player
// has read it and pressed OK. Started from a console, the line on stderr is enough.
void show_error_window(const std::string& text) {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) return;
    MessageBoxW(nullptr, wide("Magic Bats could not go on.\n\n" + text).c_str(),
                L"Magic Bats: error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// A game started from Explorer or a shortcut has no console: without the box it would end
// without a word.
bool error_window_by_default() { return true; }

// The message box needs no process of its own.
bool run_as_error_window(int, char**) { return false; }
