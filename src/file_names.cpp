/*
 * Converts between UTF-8 names and paths and opens files by them, with one set of functions for
 * Windows and one for other systems.
 */
#include "file_names.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>

#include <string_view>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32

fs::path file_path(const std::string& name) {
    // The char8_t copy makes the path read the bytes as UTF-8, not in the machine's code page.
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string file_name(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::FILE* open_file(const fs::path& path, const char* mode) {
    const std::string_view narrow = mode;
    // Widening char by char suits only ASCII modes.
    return _wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

int open_file(const std::string& name, int flags) { return _wopen(file_path(name).c_str(), flags); }

#else

fs::path file_path(const std::string& name) { return name; }

std::string file_name(const fs::path& path) { return path.string(); }

std::FILE* open_file(const fs::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

// Flags must not include O_CREAT, as no permissions are passed.
int open_file(const std::string& name, int flags) { return open(name.c_str(), flags); }

#endif
