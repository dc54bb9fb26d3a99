#include <allegro.h>
#include <winalleg.h>

#include <string>

#include "platform/desktop.h"

namespace {

// The ANSI code page's form of a path, in which the game opens its files; the short (8.3) form
// when a character of it has none there.
std::string narrow(const std::wstring& path) {
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr,
                                           0, nullptr, &lossy);
    if (lossy) {
        std::wstring short_form(MAX_PATH, L'\0');
        const DWORD got = GetShortPathNameW(path.c_str(), short_form.data(), MAX_PATH);
        if (got > 0 && got < MAX_PATH && short_form.substr(0, got) != path)
            return narrow(short_form.substr(0, got));
    }
    std::string out(length > 0 ? length - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, out.data(), length, nullptr,
                        nullptr);
    return out;
}

std::wstring program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got < path.size()) return path.substr(0, got);
        path.resize(path.size() * 2);
    }
}

}  // namespace

// The pictures go with the game, wherever it was installed or unpacked: Data beside the .exe.
std::string installed_picture_folder(const std::string&) {
    std::wstring folder = program_path();
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return narrow(folder + L"Data");
}
