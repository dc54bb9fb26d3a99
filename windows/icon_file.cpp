// Writes a Windows icon file (.ico) holding the painted PNG icons, one entry per size, each
// stored as its PNG (Windows Vista and later read PNG entries of any size). Built and run on the
// build machine during a Windows build; every field is written byte by byte, little-endian, so
// the file is the same wherever it is made.
//
//   icon_file OUT.ico IN-16.png IN-24.png ...

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

struct icon_image {
    std::string path;
    bytes png;
    unsigned width = 0;
    unsigned height = 0;
};

bool read_file(const std::string& path, bytes& into) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    into.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

unsigned big_endian_32(const bytes& b, std::size_t at) {
    return static_cast<unsigned>(b[at]) << 24 | static_cast<unsigned>(b[at + 1]) << 16 |
           static_cast<unsigned>(b[at + 2]) << 8 | b[at + 3];
}

// The size from the PNG's header chunk, which must come first; empty on a file that is no PNG.
std::string read_png_size(icon_image& image) {
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const bytes& b = image.png;
    if (b.size() < 33 || !std::equal(std::begin(signature), std::end(signature), b.begin()) ||
        std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
        return "not a PNG file";
    image.width = big_endian_32(b, 16);
    image.height = big_endian_32(b, 20);
    if (image.width == 0 || image.width > 256 || image.height == 0 || image.height > 256)
        return "an icon is 1 to 256 pixels wide and high";
    return "";
}

void put_16(bytes& out, unsigned value) {
    out.push_back(value & 0xff);
    out.push_back(value >> 8 & 0xff);
}

void put_32(bytes& out, std::uint32_t value) {
    put_16(out, value & 0xffff);
    put_16(out, value >> 16);
}

// The header, one 16-byte directory entry per image (256 is written as 0), then the images.
bytes icon_file(const std::vector<icon_image>& images) {
    bytes out;
    put_16(out, 0);  // reserved
    put_16(out, 1);  // an icon, not a cursor
    put_16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const icon_image& image : images) {
        out.push_back(image.width & 0xff);
        out.push_back(image.height & 0xff);
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put_16(out, 1);    // colour planes
        put_16(out, 32);   // bits per pixel
        put_32(out, static_cast<std::uint32_t>(image.png.size()));
        put_32(out, offset);
        offset += static_cast<std::uint32_t>(image.png.size());
    }
    for (const icon_image& image : images)
        out.insert(out.end(), image.png.begin(), image.png.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon_file OUT.ico IN.png...\n");
        return 2;
    }
    std::vector<icon_image> images;
    for (int n = 2; n < argc; ++n) {
        icon_image image{argv[n], {}, 0, 0};
        const std::string problem =
            read_file(image.path, image.png) ? read_png_size(image) : "cannot be read";
        if (!problem.empty()) {
            std::fprintf(stderr, "icon_file: %s: %s\n", image.path.c_str(), problem.c_str());
            return 1;
        }
        images.push_back(std::move(image));
    }
    const bytes out = icon_file(images);
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "icon_file: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
