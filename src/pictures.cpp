#include "pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "file_names.h"
#include "layout.h"
#include "picture_table.h"
#include "size_text.h"
#include "test_hooks.h"

// Where the system lacks a flag it is not needed: Windows keeps its pipes and devices out of
// the file system, and opens every file as bytes here, and each file is closed at once.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace {

std::string folder = "Data";
// Between the folder and the file in a picture's path: the system's own, as its messages show.
constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);

constexpr std::size_t file_header_size = 14;
constexpr std::size_t info_header_size = 40;
constexpr std::size_t headers_size = file_header_size + info_header_size;
// An 8-bit picture's palette follows the headers: 256 entries of blue, green, red and a spare.
constexpr std::uint32_t palette_bytes = 256 * 4;
constexpr std::int32_t max_side = 4096;

std::uint32_t read_u32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t read_u16(const unsigned char* p) { return p[0] | p[1] << 8; }

// A path's last part, after '/' or the system's separator.
std::string file_part(const std::string& path) {
    const std::size_t slash = path.find_last_of(std::string{'/', separator});
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_background(const std::string& path) {
    const std::string name = file_part(path);
    return path.size() > name.size() && (name == "menuhatter.bmp" || name == "hatter1.bmp");
}

// Why a picture of this size cannot be shown in the layout; empty when it can. Sprites and
// buttons fit in the window; a background covers it (a smaller one would leave stale pixels
// beside it) and is loaded once, so it may be larger.
std::string check_size(const std::string& path, std::int32_t width, std::int32_t height) {
    if (is_background(path)) {
        if (width < picture_w || height < picture_h)
            return "background " + size_text(width, height) + " does not cover the " +
                   size_text(picture_w, picture_h) + " window";
        if (width > max_background_w || height > max_background_h)
            return "background " + size_text(width, height) + " is larger than " +
                   size_text(max_background_w, max_background_h);
    } else if (width > picture_w || height > picture_h) {
        return "picture " + size_text(width, height) + " is larger than the " +
               size_text(picture_w, picture_h) + " window";
    }
    return "";
}

// Where a fit picture's pixels are: rows of stride bytes from offset on, the bottom row first;
// an 8-bit picture's palette has `colours` entries.
struct bmp_layout {
    std::int32_t width = 0, height = 0;
    std::uint16_t bits = 0;
    std::uint32_t offset = 0;
    std::uint64_t stride = 0;
    std::uint32_t colours = 0;
};

using file_bytes = std::span<const unsigned char>;

// The file's row for the picture's row y: the file stores the bottom row first.
const unsigned char* file_row(file_bytes bytes, const bmp_layout& layout, int y) {
    return bytes.data() + layout.offset + layout.stride * (layout.height - 1 - y);
}

// Why an 8-bit picture's palette cannot serve its pixels; empty when it can. A palette may
// declare fewer than 256 colours (biClrUsed); an index past them names no colour of the file's,
// so the picture is refused rather than shown in colours it never declared.
std::string check_palette(file_bytes bytes, const bmp_layout& layout) {
    if (layout.bits != 8 || layout.colours == 256) return "";
    for (int y = 0; y < layout.height; ++y) {
        const unsigned char* row = file_row(bytes, layout, y);
        for (int x = 0; x < layout.width; ++x) {
            if (row[x] < layout.colours) continue;
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") has colour index " + std::to_string(row[x]) + ", past the palette of " +
                   std::to_string(layout.colours) + " colours";
        }
    }
    return "";
}

// The colours an 8-bit picture's palette declares, 0 meaning all 256; empty when it declares
// more than its pixels can name.
std::optional<std::uint32_t> palette_colours(const unsigned char* h) {
    const std::uint32_t declared = read_u32(h + 46);
    if (declared > 256) return std::nullopt;
    return declared == 0 ? 256 : declared;
}

// Why the bytes are not a picture the game shows; empty when they are, with their layout.
std::string parse_bmp(const std::string& path, file_bytes bytes, bmp_layout& layout) {
    if (bytes.empty()) return "file is empty";
    if (bytes.size() < headers_size) return "file is truncated";
    const unsigned char* h = bytes.data();
    if (h[0] != 'B' || h[1] != 'M') return "not a BMP file (wrong magic)";
    if (read_u32(h + 14) != info_header_size) return "unsupported BMP header version";
    const auto width = static_cast<std::int32_t>(read_u32(h + 18));
    const auto height = static_cast<std::int32_t>(read_u32(h + 22));
    // The library's own load_bmp refuses these too.
    if (height < 0) {
        return "top-down picture " + size_text(width, height) +
               " (a negative height): only pictures stored bottom row first are read";
    }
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
    if (offset < headers_size) return "pixel data offset out of range";
    const std::optional<std::uint32_t> colours = bits == 8 ? palette_colours(h) : 0;
    if (!colours) {
        return "8-bit picture declares a palette of " + std::to_string(read_u32(h + 46)) +
               " colours, more than the 256 its pixels can name";
    }
    if (bits == 8 && offset < headers_size + palette_bytes) {
        return "8-bit picture with a palette of fewer than 256 colours";
    }
    // Any gap between the headers (or palette) and the pixels is allowed: nothing reads it.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint32_t declared_size = read_u32(h + 2);
    const bool whole = declared_size == bytes.size();
    if (offset + stride * height > bytes.size()) {
        // A file as long as its header says is whole: its offset points too far.
        return whole ? "pixel data offset out of range" : "file is truncated";
    }
    if (!whole) {
        return "file size field says " + std::to_string(declared_size) +
               " bytes, but the file has " + std::to_string(bytes.size());
    }
    const bmp_layout found{width, height, bits, offset, stride, *colours};
    if (std::string why = check_palette(bytes, found); !why.empty()) return why;
    layout = found;
    return "";
}

// A fit picture is at most a 4096 x 1200 background of 32-bit pixels: anything larger is
// refused without reading the rest.
constexpr std::size_t max_file_size =
    headers_size + palette_bytes + std::size_t{max_background_w} * max_background_h * 4;

// Every load reads its file into this one buffer, grown to the largest file read so far.
std::vector<unsigned char> buffer;

std::string error_text() { return errno != 0 ? std::strerror(errno) : "read error"; }

// Why the file could not be opened: it is missing, or not a regular file (where the system
// refuses to open a folder), or `error`.
std::string why_not_opened(const std::string& path, int error) {
    std::error_code ignored;
    const std::filesystem::file_type type =
        std::filesystem::status(file_path(path), ignored).type();
    if (error == ENOENT || type == std::filesystem::file_type::not_found) return "file is missing";
    if (type != std::filesystem::file_type::none && type != std::filesystem::file_type::regular) {
        return "not a regular file";
    }
    return std::strerror(error);
}

// The file's bytes, `size` of them, into the buffer, however many reads that takes; fewer when
// the file shrank meanwhile.
std::string read_all(int file, std::size_t size, file_bytes& bytes) {
    if (buffer.size() < size) buffer.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const auto n = read(file, buffer.data() + got, static_cast<unsigned>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error_text();
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes = file_bytes(buffer.data(), got);
    return "";
}

// Reads the whole file into the buffer; empty when it could. It is opened first, without
// blocking, and judged by what was opened: a pipe or a device put in the file's place is
// refused, never waited on. The check then judges the bytes held, whatever happens to the file
// afterwards.
std::string read_picture_file(const std::string& path, file_bytes& bytes) {
    const int file = open_file(path, O_RDONLY | O_BINARY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return why_not_opened(path, errno);
    struct stat status {};
    std::string problem;
    if (fstat(file, &status) != 0) {
        problem = error_text();
    } else if (!S_ISREG(status.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::uintmax_t>(status.st_size) > max_file_size) {
        problem = "file is larger than any picture the game shows";
    } else {
        problem = read_all(file, static_cast<std::size_t>(status.st_size), bytes);
    }
    close(file);
    return problem;
}

// The bytes once read and their layout once checked; throws picture_error.
file_bytes read_fit_picture(const std::string& path, bmp_layout& layout) {
    file_bytes bytes;
    std::string problem = read_picture_file(path, bytes);
    if (problem.empty()) problem = parse_bmp(path, bytes, layout);
    if (!problem.empty()) throw picture_error("cannot read " + path + ": " + problem);
    return bytes;
}

// The file's colours as 32-bit pixels in the library's channel order. Each pixel is one whole
// 32-bit value built by shifts, so the result is the same whatever the byte order.
struct pixel_maker {
    int r = _rgb_r_shift_32, g = _rgb_g_shift_32, b = _rgb_b_shift_32;
    std::uint32_t operator()(const unsigned char* bgr) const {
        return std::uint32_t{bgr[2]} << r | std::uint32_t{bgr[1]} << g | std::uint32_t{bgr[0]} << b;
    }
};

std::uint32_t* bitmap_row(BITMAP* bitmap, int y) {
    return reinterpret_cast<std::uint32_t*>(bitmap->line[y]);
}

void decode_8bit(file_bytes bytes, const bmp_layout& layout, BITMAP* into) {
    const pixel_maker make;
    // Only the colours the palette declares are read; the check has refused any index past them.
    std::array<std::uint32_t, 256> palette{};
    for (std::size_t i = 0; i < layout.colours; ++i) {
        palette[i] = make(bytes.data() + headers_size + 4 * i);  // all 8 bits of each channel
    }
    const int width = layout.width;  // a local: the pixel stores could alias the layout's
    for (int y = 0; y < layout.height; ++y) {
        const unsigned char* from = file_row(bytes, layout, y);
        std::uint32_t* to = bitmap_row(into, y);
        for (int x = 0; x < width; ++x) to[x] = palette[from[x]];
    }
}

// 24 and 32 bits a pixel: blue, green, red (and an unused byte).
void decode_direct(file_bytes bytes, const bmp_layout& layout, BITMAP* into) {
    const pixel_maker make;
    const int step = layout.bits / 8, width = layout.width;
    for (int y = 0; y < layout.height; ++y) {
        const unsigned char* from = file_row(bytes, layout, y);
        std::uint32_t* to = bitmap_row(into, y);
        for (int x = 0; x < width; ++x) to[x] = make(from + step * x);
    }
}

// A 32-bit picture of the checked bytes; null only when there is no memory for it.
BITMAP* decode_bmp(file_bytes bytes, const bmp_layout& layout) {
    BITMAP* decoded = create_bitmap_ex(32, layout.width, layout.height);
    if (!decoded) return nullptr;
    if (layout.bits == 8) {
        decode_8bit(bytes, layout, decoded);
    } else {
        decode_direct(bytes, layout, decoded);
    }
    return decoded;
}

void (*after_read)(const std::string& path) = nullptr;

}  // namespace

// A Data folder in the working directory is the game's only when it holds the menu background,
// the first picture the game shows; any other folder of that name (a user's ~/Data) is not.
void choose_picture_folder(const std::string& installed_folder) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status("Data/menuhatter.bmp", error))) {
        folder = "Data";
    } else if (std::filesystem::is_directory(file_path(installed_folder), error)) {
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
    if (name.rfind(stored_folder, 0) == 0)
        name = folder + separator + name.substr(stored_folder.size());
    for (char& c : name) {
        if (c == '\\' || c == '/') c = separator;
    }
    return name;
}

std::string check_bmp_file(const std::string& path) {
    file_bytes bytes;
    bmp_layout layout;
    const std::string problem = read_picture_file(path, bytes);
    return problem.empty() ? parse_bmp(path, bytes, layout) : problem;
}

picture load_picture(const char* stored_name) {
    const std::string path = picture_path(stored_name);
    bmp_layout layout;
    const file_bytes bytes = read_fit_picture(path, layout);
    if (after_read) after_read(path);
    picture loaded(decode_bmp(bytes, layout));
    if (!loaded) throw picture_error("cannot read " + path + ": no memory for its pixels");
    return loaded;
}

void set_after_read(void (*hook)(const std::string& path)) { after_read = hook; }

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
    bmp_layout layout;
    for (const std::string& name : all_picture_names()) {
        read_fit_picture(picture_path(name.c_str()), layout);
    }
}
