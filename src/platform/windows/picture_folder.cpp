#include <allegro.h>
#include <winalleg.h>

#include <filesystem>
#include <string>

#include "file_names.h"
#include "platform.h"

namespace {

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

}  // namespace

// The pictures go with the game, wherever it was installed or unpacked: Data beside the .exe.
std::string installed_picture_folder(const std::string&) {
    std::wstring folder = long_form(program_path());
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return file_name(std::filesystem::path(folder + L"Data"));
}
