#pragma once

// Scratch folders and working directories scoped to a test: whatever happens in the test, the
// folder goes and the old working directory comes back.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
// Windows' C library has no mkdtemp: a unique name, then the folder, which must be new.
inline bool make_unique_folder(std::string& name) {
    return _mktemp_s(name.data(), name.size() + 1) == 0 && std::filesystem::create_directory(name);
}
#else
inline bool make_unique_folder(std::string& name) { return mkdtemp(name.data()) != nullptr; }
#endif

// A new folder under the temporary directory; its name is unique even between two runs at once.
class temp_folder {
  public:
    explicit temp_folder(const std::string& purpose) {
        std::string name =
            (std::filesystem::temp_directory_path() / ("magicbats-" + purpose + "-XXXXXX"))
                .string();
        if (!make_unique_folder(name)) throw std::runtime_error("cannot make a folder " + name);
        path_ = name;
    }
    ~temp_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Makes folder the working directory for the life of the object.
class inside_folder {
  public:
    explicit inside_folder(const std::filesystem::path& folder) {
        std::filesystem::current_path(folder);
    }
    ~inside_folder() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }
    inside_folder(const inside_folder&) = delete;
    inside_folder& operator=(const inside_folder&) = delete;

  private:
    std::filesystem::path old_ = std::filesystem::current_path();
};
