#include "pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

#include "layout.h"
#include "picture_table.h"

namespace {

std::string folder = "Data";

constexpr std::size_t file_header_size = 14;
constexpr std::size_t info_header_size = 40;
constexpr std::size_t headers_size = file_header_size + info_header_size;
// The library reads everything between the headers and the pixels as a palette of 256
// entries: a larger gap would overrun it, and an 8-bit picture with a smaller one would leave
// entries it converts unread.
constexpr std::uint32_t palette_bytes = 256 * 4;
constexpr std::int32_t max_side = 4096;

std::uint32_t read_u32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t read_u16(const unsigned char* p) { return p[0] | p[1] << 8; }

bool is_background(const std::string& path) {
    return path.ends_with("/menuhatter.bmp") || path.ends_with("/hatter1.bmp");
}

std::string size_text(std::int32_t w, std::int32_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// Why a picture of this size cannot be shown in the layout; empty when it can. Sprites and
// buttons fit in the window; a background covers it (a smaller one would leave stale pixels
// beside it) and is loaded once, so it may be larger.
std::string check_size(const std::string& path, std::int32_t width, std::int32_t height) {
    if (is_background(path)) {
        if (width < window_w || height < window_h)
            return "background " + size_text(width, height) + " does not cover the " +
                   size_text(window_w, window_h) + " window";
        if (width > max_background_w || height > max_background_h)
            return "background " + size_text(width, height) + " is larger than " +
                   size_text(max_background_w, max_background_h);
    } else if (width > window_w || height > window_h) {
        return "picture " + size_text(width, height) + " is larger than the " +
               size_text(window_w, window_h) + " window";
    }
    return "";
}

std::string check_header(const std::string& path, const unsigned char* h, std::uint64_t length) {
    if (h[0] != 'B' || h[1] != 'M') return "not a BMP file (wrong magic)";
    if (read_u32(h + 14) != info_header_size) return "unsupported BMP header version";
    const auto width = static_cast<std::int32_t>(read_u32(h + 18));
    const auto height = static_cast<std::int32_t>(read_u32(h + 22));
    if (width < 1 || height < 1 || width > max_side || height > max_side) {
        return "absurd dimensions " + size_text(width, height);
    }
    if (std::string why = check_size(path, width, height); !why.empty()) return why;
    const std::uint16_t bits = read_u16(h + 28);
    if (read_u16(h + 26) != 1 || (bits != 8 && bits != 24 && bits != 32)) {
        return "unsupported pixel format";
    }
    if (read_u32(h + 30) != 0) return "unsupported compression";
    const std::uint32_t offset = read_u32(h + 10);
    if (offset < headers_size || offset > headers_size + palette_bytes) {
        return "pixel data offset out of range";
    }
    if (bits == 8 && offset < headers_size + palette_bytes) {
        return "8-bit picture with a palette of fewer than 256 colours";
    }
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (offset + stride * height > length) return "file is truncated";
    if (read_u32(h + 2) != length) return "header size does not match the file's length";
    return "";
}

// What tells a file apart from the same path rewritten or replaced since it was checked.
struct file_identity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified, changed;
    bool operator==(const file_identity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

file_identity identity(const struct stat& s) {
    return {s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim};
}

// File times come from a clock that ticks every few milliseconds, so a file rewritten within a
// tick of its check could keep its identity: only files left alone for a while are remembered.
bool settled(const struct stat& s) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::max(s.st_mtim.tv_sec, s.st_ctim.tv_sec) + 2 < now.tv_sec;
}

// Files that passed the whole check, as they were then; read by the main thread only.
std::map<std::string, file_identity> known_fit;

// Reads the file's header and checks it, without blocking on a pipe or a device.
std::string check_contents(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? "file is missing" : std::strerror(errno);
    struct stat info {};
    unsigned char header[headers_size];
    std::string problem;
    if (fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (read(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header)) {
        problem = info.st_size == 0 ? "file is empty" : "file is truncated";
    } else {
        problem = check_header(path, header, static_cast<std::uint64_t>(info.st_size));
    }
    close(fd);
    if (problem.empty() && settled(info)) {
        known_fit[path] = identity(info);
    } else {
        known_fit.erase(path);
    }
    return problem;
}

void require_fit(const std::string& path) {
    const std::string problem = check_bmp_file(path);
    if (!problem.empty()) throw picture_error("cannot read " + path + ": " + problem);
}

}  // namespace

void choose_picture_folder(const std::string& installed_folder) {
    std::error_code error;
    if (std::filesystem::is_directory("Data", error)) {
        folder = "Data";
    } else if (std::filesystem::is_directory(installed_folder, error)) {
        folder = installed_folder;
    } else {
        throw picture_error(
            "cannot find the pictures: no folder Data in the working directory, "
            "and no folder " +
            installed_folder);
    }
}

std::string picture_path(const char* stored_name) {
    std::string name = stored_name;
    if (name.rfind(stored_folder, 0) == 0) name = folder + "/" + name.substr(stored_folder.size());
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

// Runs before every load: a file unchanged since it last passed costs one stat(); any other is
// read and checked again.
std::string check_bmp_file(const std::string& path) {
    struct stat now {};
    if (stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode)) {
        const auto known = known_fit.find(path);
        if (known != known_fit.end() && known->second == identity(now)) return "";
    }
    return check_contents(path);
}

picture load_picture(const char* stored_name) {
    const std::string path = picture_path(stored_name);
    require_fit(path);
    picture loaded(load_bitmap(path.c_str(), nullptr));
    if (!loaded) throw picture_error("cannot read " + path + ": the library could not load it");
    return loaded;
}

void load_frame(char* name, int digit_index, int digit, picture& current) {
    name[digit_index] = static_cast<char>(digit);
    current.reset();
    current = load_picture(name);
}

bool has_mask_colour(BITMAP* picture) {
    const int mask = bitmap_mask_color(picture);
    for (int y = 0; y < picture->h; ++y) {
        for (int x = 0; x < picture->w; ++x) {
            if (getpixel(picture, x, y) == mask) return true;
        }
    }
    return false;
}

std::vector<std::string> all_picture_names() {
    std::vector<std::string> names;
    for (const std::string& file : picture_files())
        names.push_back(std::string(stored_folder) + file);
    return names;
}

void check_all_pictures() {
    for (const std::string& name : all_picture_names()) {
        require_fit(picture_path(name.c_str()));
    }
}
