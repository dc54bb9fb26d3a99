/*
 * Paints pictures in memory and encodes them as BMP files. A shape is a function giving the signed
 * distance to its edge, with a box that limits which pixels are visited; paint turns that distance
 * into an opacity, blends the fill in and raises the pixel's coverage. Colour and coverage are
 * row-major arrays sharing the index y * w + x. A sprite goes through finish_sprite after its last
 * paint, and write_bmp then uses coverage to tell empty pixels from painted ones and stores 24
 * bits a pixel, or 8 with a palette that median cut reduces when there are too many colours.
 */
#include "canvas.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

rgb mix(rgb a, rgb b, num t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Takes 0xRRGGBB: 0xff8000 gives red 1, green 128 / 255 and blue 0. Bits above the low 24 are
// ignored.
rgb hex(unsigned v) {
    return {num((v >> 16) & 255) / 255, num((v >> 8) & 255) / 255, num(v & 255) / 255};
}

num clamp01(num v) { return std::clamp(v, num(0), num(1)); }

namespace {
// Bounds of a box grown by a margin that covers the antialiased edge.
bounds around(num x0, num y0, num x1, num y1, num margin) {
    return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
}
}  // namespace

shape circle(num cx, num cy, num r) {
    return {[=](num x, num y) { return hypot(x - cx, y - cy) - r; },
            around(cx - r, cy - r, cx + r, cy + r, 1)};
}

shape ellipse(num cx, num cy, num rx, num ry) {
    // Scaled circle distance: exact enough for antialiasing small shapes.
    // Covered where hypot(dx, dy) < 1 + 0.5 / min(rx, ry).
    const num grow = 1 + 0.5 / std::min(rx, ry);
    // With rx = 10 and ry = 2, grow is 1.25 and the soft edge reaches 12.5 pixels from the centre
    // along x; a box grown by one pixel alone would cut it off.
    return {[=](num x, num y) {
                const num dx = (x - cx) / rx, dy = (y - cy) / ry;
                return (hypot(dx, dy) - 1) * std::min(rx, ry);
            },
            around(cx - rx * grow, cy - ry * grow, cx + rx * grow, cy + ry * grow, 1)};
}

shape capsule(num ax, num ay, num bx, num by, num r) {
    return {[=](num x, num y) {
                const num px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
                const num len2 = dx * dx + dy * dy;
                // The nearest point of the segment, as a fraction of the way from a to b; holding
                // it to the ends is what rounds them. When both ends coincide there is no length
                // to divide by, and t = 0 makes the shape a circle.
                const num t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
                return hypot(px - dx * t, py - dy * t) - r;
            },
            around(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), r + 1)};
}

shape polygon(std::vector<point> pts) {
    bounds box{1e9, 1e9, -1e9, -1e9};
    for (const auto& [x, y] : pts) {
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
    box = around(box.x0, box.y0, box.x1, box.y1, 1);
    return {[pts = std::move(pts)](num x, num y) {
                // Squared distances are enough to find the nearest edge, so the root is taken
                // once, after the loop.
                std::uint64_t best = ~std::uint64_t{0};
                bool inside = false;
                for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const auto [xi, yi] = pts[i];
                    const auto [xj, yj] = pts[j];
                    const num ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
                    const num t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
                    best = std::min(best, square_sum(wx - ex * t, wy - ey * t));
                    // Even-odd rule: each edge crossed on the way to larger x flips the state. The
                    // first condition holds only when the ends lie on different sides of y, so the
                    // division by yj - yi never meets zero.
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        inside = !inside;
                }
                const num distance = root_of_square_sum(best);
                return inside ? -distance : distance;
            },
            box};
}

shape rounded_box(num x0, num y0, num x1, num y1, num r) {
    return {[=](num x, num y) {
                const num cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
                // Distances beyond the inner box, which is the outer one shrunk by r. For a box
                // from 0 to 10 with r = 2, the point (10, 5) has qx = 2 and qy = -3, giving 2 + 0
                // - 2 = 0, on the edge; the centre has -3 for both, giving 0 - 3 - 2 = -5.
                const num qx = abs(x - cx) - ((x1 - x0) / 2 - r);
                const num qy = abs(y - cy) - ((y1 - y0) / 2 - r);
                return hypot(std::max(qx, num(0)), std::max(qy, num(0))) +
                       std::min(std::max(qx, qy), num(0)) - r;
            },
            around(x0, y0, x1, y1, 1)};
}

canvas::canvas(int width, int height)
    : w(width), h(height), colour(width * height, rgb{0, 0, 0}), cover(width * height, 0) {}

// Samples the shape at pixel centres. A distance of -0.5 or less gives full cover, 0.5 or more
// gives none, and 0.25 gives a quarter, which opacity then scales.
void canvas::paint(const shape& s, const std::function<rgb(num, num)>& fill, num opacity) {
    const int x0 = std::max(0, floor_int(s.box.x0)), x1 = std::min(w, ceil_int(s.box.x1));
    const int y0 = std::max(0, floor_int(s.box.y0)), y1 = std::min(h, ceil_int(s.box.y1));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const num px = num(x) + 0.5, py = num(y) + 0.5;
            const num a = clamp01(0.5 - s(px, py)) * opacity;
            if (a <= 0) continue;
            // An empty pixel takes the fill unmixed, since blending would pull the black beneath
            // into the soft edge; only its coverage records that it is partial. The old coverage
            // must therefore be read here, before the next line raises it.
            at(x, y) = mix(at(x, y), fill(px, py), cover[y * w + x] > 0 ? a : 1);
            coverage(x, y) = std::max(coverage(x, y), a);
        }
    }
}

void canvas::paint(const shape& s, rgb fill, num opacity) {
    paint(
        s, [fill](num, num) { return fill; }, opacity);
}

// The light falls with the square of the closeness: halfway out it has a quarter of its strength.
// Coverage stays as it was, so a glow over an empty pixel doesn't make it part of a sprite. Sums
// may pass 1; they are clamped when the file's levels are computed.
void canvas::glow(num cx, num cy, num radius, rgb light, num strength) {
    const int x0 = std::max(0, static_cast<int>(cx - radius)),
              x1 = std::min(w, static_cast<int>(cx + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - radius)),
              y1 = std::min(h, static_cast<int>(cy + radius) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const num d = hypot(num(x) + 0.5 - cx, num(y) + 0.5 - cy) / radius;
            if (d >= 1) continue;
            const num k = (1 - d) * (1 - d) * strength;
            rgb& c = at(x, y);
            c = {c.r + light.r * k, c.g + light.g * k, c.b + light.b * k};
        }
    }
}

// Fills this whole canvas from the source, starting at (sx, sy), and marks every pixel painted.
// The caller must keep that w x h area inside the source, because no index is checked.
void canvas::blit_from(const canvas& source, int sx, int sy) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            colour[y * w + x] = source.colour[(sy + y) * source.w + sx + x];
            cover[y * w + x] = 1;
        }
    }
}

void finish_sprite(canvas& c, rgb outline) {
    // Taken before any pixel changes: testing the live coverage would let each new outline pixel
    // count as solid and spread the outline further across the canvas.
    std::vector<bool> solid(c.w * c.h);
    for (int i = 0; i < c.w * c.h; ++i) solid[i] = c.cover[i] >= 0.5;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            if (solid[y * c.w + x]) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < c.w && ny < c.h && solid[ny * c.w + nx]) {
                        // Only a solid neighbour straight above, below or beside makes an outline
                        // pixel; a diagonal one doesn't, which keeps the outline thin at corners.
                        edge = edge || dx == 0 || dy == 0;
                    }
                }
            }
            // Soft pixels under half coverage are overwritten too, so they end up either outline
            // or empty.
            c.at(x, y) = outline;
            c.coverage(x, y) = edge ? 1 : 0;
        }
    }
}

namespace {

using colour24 = std::array<unsigned char, 3>;

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 255);
}
void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(v & 255);
    out.push_back(v >> 8);
}

// v in [0, 1] as the nearest of the levels 0 to top.
int nearest_level(num v, int top) {
    // Adding half before the shift rounds to nearest: 0.5 with top 255 is 127.5 and becomes 128.
    // Clamping first keeps the result within 0 to top.
    return static_cast<int>((clamp01(v).raw * top + num::one / 2) >> num::frac_bits);
}
// The library keeps palette entries at 6 bits a channel; only such values survive exactly.
unsigned char widened(int level) {
    // Repeating the top two bits at the bottom stretches 0 to 63 over the full byte: 63 gives 252
    // | 3 = 255, and 32 gives 128 | 2 = 130.
    return static_cast<unsigned char>(level << 2 | level >> 4);  // how the library widens them
}
unsigned char six_bit(num v) { return widened(nearest_level(v, 63)); }
unsigned char eight_bit(num v) { return static_cast<unsigned char>(nearest_level(v, 255)); }

// The file's colour for each pixel: the mask colour where a sprite is empty, never elsewhere.
std::vector<colour24> file_colours(const canvas& c, bool keep_mask, unsigned char (*level)(num)) {
    std::vector<colour24> out(c.w * c.h);
    for (int i = 0; i < c.w * c.h; ++i) {
        colour24 p{level(c.colour[i].r), level(c.colour[i].g), level(c.colour[i].b)};
        // This must come before the mask is applied, or the empty pixels would be shifted as well.
        // Red drops from 255 to 252 with eight_bit and to 251 with six_bit.
        if (p == colour24{255, 0, 255}) p[0] = level(0.99);  // painted, so never transparent
        if (keep_mask && c.cover[i] < 0.5) p = {255, 0, 255};
        out[i] = p;
    }
    return out;
}

// Median cut: splits the colours' box along its widest channel until there are enough boxes.
std::vector<colour24> median_cut(std::vector<colour24> colours, std::size_t wanted) {
    // Each box is a half-open range of indices into colours. Repeated colours stay in the list, so
    // a split halves the pixels rather than the distinct colours.
    std::vector<std::pair<std::size_t, std::size_t>> boxes = {{0, colours.size()}};
    auto spread = [&](std::pair<std::size_t, std::size_t> b, int ch) {
        int lo = 255, hi = 0;
        for (std::size_t i = b.first; i < b.second; ++i)
            lo = std::min<int>(lo, colours[i][ch]), hi = std::max<int>(hi, colours[i][ch]);
        return hi - lo;
    };
    while (boxes.size() < wanted) {
        std::size_t best = 0;
        int best_spread = -1, best_channel = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            for (int ch = 0; ch < 3; ++ch) {
                // A box of one pixel can't be split and scores -1. Ties go to the earlier box and
                // channel, which keeps the result repeatable.
                const int s = boxes[b].second - boxes[b].first > 1 ? spread(boxes[b], ch) : -1;
                if (s > best_spread) best_spread = s, best = b, best_channel = ch;
            }
        }
        // Every box now holds a single colour, so the palette may come out smaller than wanted.
        if (best_spread <= 0) break;
        auto [first, last] = boxes[best];
        // a total order, so that any sorting algorithm gives the same boxes
        std::sort(colours.begin() + first, colours.begin() + last,
                  [&](const colour24& a, const colour24& b) {
                      return a[best_channel] != b[best_channel] ? a[best_channel] < b[best_channel]
                                                                : a < b;
                  });
        const std::size_t middle = (first + last) / 2;
        boxes[best] = {first, middle};
        boxes.emplace_back(middle, last);
    }
    std::vector<colour24> palette;
    for (auto [first, last] : boxes) {
        std::int64_t sum[3] = {0, 0, 0};
        for (std::size_t i = first; i < last; ++i) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += colours[i][ch];
        }
        // the box's mean, as the nearest of 64 levels
        const std::int64_t n = static_cast<std::int64_t>(last - first) * 255 * 2;
        auto level = [&](int ch) {
            // Works in whole numbers, with n / 2 for rounding. Two pixels of 97 and 101 sum to 198
            // with n = 1020: (24948 + 510) / 1020 is 24, which widens to 97.
            return widened(static_cast<int>((sum[ch] * 63 * 2 + n / 2) / n));
        };
        palette.push_back({level(0), level(1), level(2)});
    }
    return palette;
}

std::vector<unsigned char> headers(const canvas& c, int bits, std::uint32_t palette_entries) {
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and get a
    // stride of 16. The encoders' padding loops must agree with this, as the sizes written below
    // count on it.
    const std::uint32_t stride = (c.w * bits / 8 + 3) / 4 * 4;
    const std::uint32_t offset = 54 + 4 * palette_entries, size = offset + stride * c.h;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put_u32(out, size);
    put_u32(out, 0);
    put_u32(out, offset);
    put_u32(out, 40);
    put_u32(out, c.w);
    put_u32(out, c.h);
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint16_t>(bits));
    put_u32(out, 0);
    put_u32(out, stride * c.h);
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, palette_entries);
    put_u32(out, palette_entries);
    return out;
}

std::vector<unsigned char> encode_24(const canvas& c, bool keep_mask) {
    const std::vector<colour24> px = file_colours(c, keep_mask, eight_bit);
    std::vector<unsigned char> out = headers(c, 24, 0);
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) {
            const colour24& p = px[y * c.w + x];
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        for (int pad = c.w * 3; pad % 4; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<unsigned char> encode_8(const canvas& c, bool keep_mask) {
    const std::vector<colour24> px = file_colours(c, keep_mask, six_bit);
    std::vector<colour24> unique = px;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    // True only when keep_mask is set and some pixel is empty. The mask then needs its own palette
    // entry, which leaves 255 for the painted colours.
    const bool has_mask = std::binary_search(unique.begin(), unique.end(), colour24{255, 0, 255});
    std::vector<colour24> palette;
    if (unique.size() <= 256) {
        palette = unique;
    } else {
        std::vector<colour24> painted;
        for (const colour24& p : px) {
            if (p != colour24{255, 0, 255}) painted.push_back(p);
        }
        palette = median_cut(painted, has_mask ? 255 : 256);
        if (has_mask) palette.push_back({255, 0, 255});
    }
    std::map<colour24, unsigned char> index;
    // Remembers each colour's entry, so the palette is searched once per distinct colour. With 256
    // colours or fewer the search finds an exact match at distance 0.
    auto nearest = [&](const colour24& p) {
        const auto found = index.find(p);
        if (found != index.end()) return found->second;
        int best = 0, best_d = 1 << 30;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // the mask colour stands only for itself
            if ((palette[i] == colour24{255, 0, 255}) != (p == colour24{255, 0, 255})) continue;
            int d = 0;
            for (int ch = 0; ch < 3; ++ch) d += (palette[i][ch] - p[ch]) * (palette[i][ch] - p[ch]);
            if (d < best_d) best_d = d, best = static_cast<int>(i);
        }
        return index[p] = static_cast<unsigned char>(best);
    };
    // Always all 256 entries: the library converts the whole palette, read or not.
    std::vector<unsigned char> out = headers(c, 8, 256);
    for (const colour24& p : palette) out.insert(out.end(), {p[2], p[1], p[0], 0});
    out.resize(out.size() + 4 * (256 - palette.size()), 0);
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) out.push_back(nearest(px[y * c.w + x]));
        for (int pad = c.w; pad % 4; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace

// Any value of bits other than 8 gives the 24-bit form, which has no palette and keeps 8 bits a
// channel.
void write_bmp(const canvas& c, const std::string& path, bool keep_mask, int bits) {
    const std::vector<unsigned char> out =
        bits == 8 ? encode_8(c, keep_mask) : encode_24(c, keep_mask);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}
