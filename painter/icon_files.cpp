#include "icon_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "deflate.h"

namespace {

using bytes = std::vector<unsigned char>;

unsigned char level(num v) {
    return static_cast<unsigned char>((clamp01(v).raw * 255 + num::one / 2) >> num::frac_bits);
}

void put_u32_be(bytes& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back((v >> shift) & 255);
}

std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 255] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void chunk(bytes& out, const char* type, const bytes& data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_u32_be(out, crc32(body.data(), body.size()));
}

// Each row as its difference from the Paeth predictor (PNG filter 4), which suits the icon's
// gradients: most differences are small and repeat.
bytes paeth_filtered(const bytes& rgba, int w, int h) {
    const int stride = 4 * w;
    bytes out;
    for (int y = 0; y < h; ++y) {
        out.push_back(4);
        for (int x = 0; x < stride; ++x) {
            auto at = [&](int dx, int dy) {
                return x + dx < 0 || y + dy < 0 ? 0 : int{rgba[(y + dy) * stride + x + dx]};
            };
            const int a = at(-4, 0), b = at(0, -1), c = at(-4, -1), p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            out.push_back(static_cast<unsigned char>(at(0, 0) - predicted));
        }
    }
    return out;
}

void write_file(const std::string& path, const bytes& data) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

canvas scaled(const canvas& c, int size) {
    canvas out(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            num r = 0, g = 0, b = 0, cover = 0;
            int samples = 0;
            for (int sy = y * c.h / size; sy < (y + 1) * c.h / size; ++sy) {
                for (int sx = x * c.w / size; sx < (x + 1) * c.w / size; ++sx) {
                    const num k = c.cover[sy * c.w + sx];
                    const rgb& p = c.colour[sy * c.w + sx];
                    r += p.r * k, g += p.g * k, b += p.b * k, cover += k;
                    ++samples;
                }
            }
            out.coverage(x, y) = cover / samples;
            out.at(x, y) = cover > 0 ? rgb{r / cover, g / cover, b / cover} : rgb{0, 0, 0};
        }
    }
    return out;
}

void write_png(const canvas& c, const std::string& path) {
    bytes raw;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const rgb p = c.colour[y * c.w + x];
            raw.insert(raw.end(),
                       {level(p.r), level(p.g), level(p.b), level(c.cover[y * c.w + x])});
        }
    }
    bytes header;
    put_u32_be(header, c.w);
    put_u32_be(header, c.h);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib_compress(paeth_filtered(raw, c.w, c.h)));
    chunk(out, "IEND", {});
    write_file(path, out);
}

namespace {

std::string xpm_source(const canvas& c, const std::string& name) {
    // Two characters a pixel from a set that needs no escaping in a C string.
    const std::string digits =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./"
        ":;<=>?@[]^_`{|}~";
    std::map<std::uint32_t, std::string> codes;  // colour -> code; 0xff000000 = transparent
    std::vector<std::uint32_t> px(c.w * c.h);
    for (int i = 0; i < c.w * c.h; ++i) {
        const rgb p = c.colour[i];
        px[i] = c.cover[i] < 0.5 ? 0xff000000u : level(p.r) << 16 | level(p.g) << 8 | level(p.b);
        if (!codes.count(px[i])) {
            const std::size_t n = codes.size();
            if (n >= digits.size() * digits.size()) throw std::runtime_error("too many colours");
            codes[px[i]] = {digits[n / digits.size()], digits[n % digits.size()]};
        }
    }
    std::string text = "const char* " + name + "[] = {\n";
    text += "    \"" + std::to_string(c.w) + " " + std::to_string(c.h) + " " +
            std::to_string(codes.size()) + " 2\",\n";
    for (const auto& [colour, code] : codes) {
        char value[16];
        std::snprintf(value, sizeof value, "#%06X", colour & 0xffffff);
        text += "    \"" + code + " c " + (colour == 0xff000000u ? "None" : value) + "\",\n";
    }
    for (int y = 0; y < c.h; ++y) {
        text += "    \"";
        for (int x = 0; x < c.w; ++x) text += codes[px[y * c.w + x]];
        text += "\",\n";
    }
    text += "};\n";
    return text;
}

std::string argb_source(const std::vector<canvas>& icons, const std::string& name) {
    std::string text = "extern const unsigned long " + name + "[] = {\n";
    std::size_t count = 0;
    auto put = [&](std::uint32_t v) {
        char value[16];
        std::snprintf(value, sizeof value, "0x%08x,", static_cast<unsigned>(v));
        text += (count % 8 ? " " : "    ") + std::string(value) + (count % 8 == 7 ? "\n" : "");
        ++count;
    };
    for (const canvas& c : icons) {
        put(c.w);
        put(c.h);
        for (int i = 0; i < c.w * c.h; ++i) {
            const rgb p = c.colour[i];
            put(std::uint32_t{level(c.cover[i])} << 24 | level(p.r) << 16 | level(p.g) << 8 |
                level(p.b));
        }
    }
    if (count % 8) text += "\n";
    text += "};\nextern const unsigned long " + name + "_size = " + std::to_string(count) + ";\n";
    return text;
}

}  // namespace

void write_window_icon_source(const canvas& xpm, const std::vector<canvas>& argb,
                              const std::string& path, const std::string& name) {
    const std::string text =
        "// Painted by paint_pictures: the window's icon. Build output, do not edit.\n" +
        xpm_source(xpm, name) + argb_source(argb, name + "_argb");
    write_file(path, bytes(text.begin(), text.end()));
}
