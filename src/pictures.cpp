#include "pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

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

// A fit picture is at most a 4096 x 1200 background of 32-bit pixels: anything larger is
// refused without reading the rest.
constexpr std::size_t max_file_size =
    headers_size + palette_bytes + std::size_t{max_background_w} * max_background_h * 4;

// Reads count bytes of fd, or to its end if that comes first; false on a read error.
bool read_bytes(int fd, std::size_t count, std::vector<unsigned char>& bytes) {
    bytes.resize(count);
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got = read(fd, bytes.data() + have, count - have);
        if (got == 0) break;
        if (got < 0 && errno != EINTR) return false;
        if (got > 0) have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return true;
}

// Never blocks on a pipe or a device nor makes one the controlling terminal; Windows' C library
// would translate line ends unless told the file is binary.
#ifdef _WIN32
constexpr int picture_open_flags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int picture_open_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
#endif

// Why the file could not be opened: Windows refuses to open a folder at all.
std::string open_failure(const std::string& path) {
    const int error = errno;
    struct stat info {};
    if (error == ENOENT) return "file is missing";
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return "not a regular file";
    return std::strerror(error);
}

// Reads the whole file into bytes, without blocking on a pipe or a device; empty when it could.
// The check then judges the bytes held, whatever happens to the file afterwards.
std::string read_picture_file(const std::string& path, std::vector<unsigned char>& bytes) {
    const int fd = open(path.c_str(), picture_open_flags);
    if (fd < 0) return open_failure(path);
    struct stat info {};
    std::string problem;
    if (fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > max_file_size) {
        problem = "file is larger than any picture the game shows";
    } else if (!read_bytes(fd, static_cast<std::size_t>(info.st_size), bytes)) {
        problem = std::strerror(errno);
    }
    close(fd);
    return problem;
}

std::string check_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) return "file is empty";
    if (bytes.size() < headers_size) return "file is truncated";
    return check_header(path, bytes.data(), bytes.size());
}

// The picture's bytes once read and checked, so that the library decodes exactly those.
std::vector<unsigned char> read_fit_picture(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string problem = read_picture_file(path, bytes);
    if (problem.empty()) problem = check_bytes(path, bytes);
    if (!problem.empty()) throw picture_error("cannot read " + path + ": " + problem);
    return bytes;
}

// The library's BMP reader over bytes in memory: a read-only PACKFILE.
struct memory_file {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;
};

memory_file& of(void* file) { return *static_cast<memory_file*>(file); }

int memory_getc(void* file) {
    memory_file& f = of(file);
    return f.at < f.bytes.size() ? f.bytes[f.at++] : EOF;
}
int memory_ungetc(int c, void* file) {
    memory_file& f = of(file);
    if (f.at == 0) return EOF;
    --f.at;
    return c;
}
long memory_fread(void* to, long n, void* file) {
    memory_file& f = of(file);
    const std::size_t count = std::min(static_cast<std::size_t>(n), f.bytes.size() - f.at);
    std::memcpy(to, f.bytes.data() + f.at, count);
    f.at += count;
    return static_cast<long>(count);
}
int memory_fseek(void* file, int offset) {
    memory_file& f = of(file);
    if (offset < 0 || static_cast<std::size_t>(offset) > f.bytes.size() - f.at) return -1;
    f.at += static_cast<std::size_t>(offset);
    return 0;
}
int memory_feof(void* file) { return of(file).at >= of(file).bytes.size(); }

const PACKFILE_VTABLE memory_vtable = {
    [](void*) { return 0; },
    memory_getc,
    memory_ungetc,
    memory_fread,
    [](int, void*) { return EOF; },
    [](const void*, long, void*) { return 0L; },
    memory_fseek,
    memory_feof,
    [](void*) { return 0; },
};

BITMAP* decode_bmp(const std::vector<unsigned char>& bytes) {
    memory_file file{bytes};
    PACKFILE* packed = pack_fopen_vtable(&memory_vtable, &file);
    if (!packed) return nullptr;
    BITMAP* decoded = load_bmp_pf(packed, nullptr);
    pack_fclose(packed);
    return decoded;
}

void (*between_check_and_decode)(const std::string& path) = nullptr;

}  // namespace

// A Data folder in the working directory is the game's only when it holds the menu background,
// the first picture the game shows; any other folder of that name (a user's ~/Data) is not.
void choose_picture_folder(const std::string& installed_folder) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status("Data/menuhatter.bmp", error))) {
        folder = "Data";
    } else if (std::filesystem::is_directory(installed_folder, error)) {
        folder = installed_folder;
    } else {
        throw picture_error(
            "cannot find the pictures: no Data folder with menuhatter.bmp in the working "
            "directory, and no folder " +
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

std::string check_bmp_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    const std::string problem = read_picture_file(path, bytes);
    return problem.empty() ? check_bytes(path, bytes) : problem;
}

picture load_picture(const char* stored_name) {
    const std::string path = picture_path(stored_name);
    const std::vector<unsigned char> bytes = read_fit_picture(path);
    if (between_check_and_decode) between_check_and_decode(path);
    picture loaded(decode_bmp(bytes));
    if (!loaded) throw picture_error("cannot read " + path + ": the library could not load it");
    return loaded;
}

void set_between_check_and_decode(void (*hook)(const std::string& path)) {
    between_check_and_decode = hook;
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
        read_fit_picture(picture_path(name.c_str()));
    }
}
