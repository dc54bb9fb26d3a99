/*
 * Reads BMP files into images, compares images, and builds or replaces files for tests that alter
 * them. read_bmp and match serve the comparisons; plain_bmp uses put_u32 to make a file's bytes in
 * memory, which write_file can put in place through replace_with. Paths made by built stay tied to
 * the starting folder.
 */
#include "image.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Where the tests start: the build folder.
const fs::path build_folder = fs::current_path();

// build_folder is set during static initialisation, so a later chdir does not move these paths.
fs::path built(const std::string& name) { return build_folder / name; }

const fs::path& pictures_folder() {
    static const fs::path folder = built("Data");
    return folder;
}

image read_bmp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    // A missing or short file counts as 0 bits and so throws before any header field is read.
    const int bits = bytes.size() >= 54 ? bytes[28] : 0;
    if (bits != 24 && bits != 8) throw std::runtime_error("not one of our BMP files: " + path);
    image out{static_cast<int>(le32(&bytes[18])), static_cast<int>(le32(&bytes[22])), {}};
    out.px.resize(out.w * out.h);
    const std::size_t stride = (out.w * bits / 8 + 3) / 4 * 4, offset = le32(&bytes[10]);
    auto colour = [](const unsigned char* bgr) { return bgr[2] << 16 | bgr[1] << 8 | bgr[0]; };
    for (int y = 0; y < out.h; ++y) {
        // Rows are stored bottom-up: in a picture 3 high, y = 0 reads stored row 2.
        const unsigned char* row = &bytes[offset + (out.h - 1 - y) * stride];
        for (int x = 0; x < out.w; ++x) {
            // At 8 bits the byte is an index into four-byte palette entries from byte 54, so index
            // 2 reads from byte 62.
            out.px[y * out.w + x] =
                bits == 24 ? colour(row + 3 * x) : colour(&bytes[54 + 4 * row[x]]);
        }
    }
    return out;
}

image painted(const std::string& file) { return read_bmp((pictures_folder() / file).string()); }

double match(const image& shot, const image& picture, int x, int y) {
    int opaque = 0, same = 0;
    for (int py = 0; py < picture.h; ++py) {
        for (int px = 0; px < picture.w; ++px) {
            const std::uint32_t p = picture.at(px, py);
            const int sx = x + px, sy = y + py;
            if (p == mask_colour || sx < 0 || sy < 0 || sx >= shot.w || sy >= shot.h) continue;
            ++opaque;
            same += shot.at(sx, sy) == p;
        }
    }
    // With no pixel to compare, the score is 0 and not a match.
    return opaque ? static_cast<double>(same) / opaque : 0;
}

std::string file_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
    // Lowest byte first: 0x12345678 is written as 78 56 34 12. The string must already reach at +
    // 4.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

void replace_with(const fs::path& p, const std::function<void(const fs::path& part)>& make) {
    // The new file lies beside p, so the rename stays within one filesystem. If make throws, p is
    // untouched.
    const fs::path part = p.string() + ".part";
    make(part);
    fs::rename(part, p);
}

void write_file(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of its statement, so the bytes are written out before
    // the rename.
    replace_with(p, [&](const fs::path& part) { std::ofstream(part, std::ios::binary) << bytes; });
}

std::string plain_bmp(int w, int h, std::uint32_t colour) {
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    // Zero filling covers the row padding and the header fields not set below. A 5 x 2 picture has
    // a stride of 16 and takes 54 + 32 = 86 bytes.
    std::string b(54 + stride * h, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put_u32(b, 2, static_cast<std::uint32_t>(b.size()));
    put_u32(b, 10, 54);
    put_u32(b, 14, 40);
    put_u32(b, 18, static_cast<std::uint32_t>(w));
    put_u32(b, 22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = 54 + y * stride + 3 * x;
            b[at] = static_cast<char>(colour & 255);
            b[at + 1] = static_cast<char>(colour >> 8 & 255);
            b[at + 2] = static_cast<char>(colour >> 16 & 255);
        }
    }
    return b;
}
