/*
 * Tells whether a window capture shows one of the wizard's frames. wizard_in tries the frames'
 * files in turn, read_bmp turns a file into top-down RGB pixels, and match scores those against
 * the capture at a given place. Pixels of mask_colour and those falling outside the capture are
 * left out of the score.
 */
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "layout.h"
#include "picture_table.h"
#include "x11.h"

// The helpers that read pictures and compare them with what a window shows, on any platform.

namespace {

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

image read_bmp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    const int bits = bytes.size() >= 54 ? bytes[28] : 0;
    if (bits != 24 && bits != 8) throw std::runtime_error("not one of our BMP files: " + path);
    image out{static_cast<int>(le32(&bytes[18])), static_cast<int>(le32(&bytes[22])), {}};
    out.px.resize(out.w * out.h);
    // BMP rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, stored
    // as 16.
    const std::size_t stride = (out.w * bits / 8 + 3) / 4 * 4, offset = le32(&bytes[10]);
    auto colour = [](const unsigned char* bgr) { return bgr[2] << 16 | bgr[1] << 8 | bgr[0]; };
    for (int y = 0; y < out.h; ++y) {
        const unsigned char* row = &bytes[offset + (out.h - 1 - y) * stride];
        for (int x = 0; x < out.w; ++x) {
            out.px[y * out.w + x] =
                bits == 24 ? colour(row + 3 * x) : colour(&bytes[54 + 4 * row[x]]);
        }
    }
    return out;
}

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
    return opaque ? static_cast<double>(same) / opaque : 0;
}

bool wizard_in(const image& shot, int row) {
    constexpr animation wizard = find_animation("ember");
    for (int frame = 1; frame <= wizard.frames; ++frame) {
        const std::string file =
            "Data/" + std::string(wizard.name) + std::to_string(frame) + ".bmp";
        // Comparing with 1.0 is exact, since a full match divides a number by itself; one
        // differing counted pixel rules the frame out. The path is relative, so the working
        // directory must hold Data.
        if (match(shot, read_bmp(file), wizard_x, row) == 1.0) return true;
    }
    return false;
}
