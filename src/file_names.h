#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// A file's name as the game keeps it and shows it: text in UTF-8 with the system's own
// separators. On Linux that is the name's bytes as they are; on Windows the name is turned into
// the system's wide form only where a file is opened, so that every letter of it serves, in
// whatever code page the machine runs.

// The path of a name so kept.
std::filesystem::path file_path(const std::string& name);
// The name of a path, to keep or to show.
std::string file_name(const std::filesystem::path& path);

// std::fopen and open(2) of such a name.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);
int open_file(const std::string& name, int flags);
