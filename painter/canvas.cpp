#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

rgb mix(rgb a, rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

rgb hex(unsigned v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

shape circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

shape ellipse(float cx, float cy, float rx, float ry) {
    // Scaled circle distance: exact enough for antialiasing small shapes.
    return [=](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return (std::hypot(dx, dy) - 1) * std::min(rx, ry);
    };
}

shape capsule(float ax, float ay, float bx, float by, float r) {
    return [=](float x, float y) {
        const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        const float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
        return std::hypot(px - dx * t, py - dy * t) - r;
    };
}

shape polygon(std::vector<std::pair<float, float>> pts) {
    return [pts = std::move(pts)](float x, float y) {
        float best = 1e9f;
        bool inside = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
            const float t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
            best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside ? -best : best;
    };
}

shape rounded_box(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const float qx = std::abs(x - cx) - ((x1 - x0) / 2 - r);
        const float qy = std::abs(y - cy) - ((y1 - y0) / 2 - r);
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
               std::min(std::max(qx, qy), 0.0f) - r;
    };
}

shape unite(shape a, shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

canvas::canvas(int width, int height)
    : w(width), h(height), colour(width * height, rgb{0, 0, 0}), cover(width * height, 0) {}

void canvas::paint(const shape& s, const std::function<rgb(float, float)>& fill, float opacity) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float a = clamp01(0.5f - s(px, py)) * opacity;
            if (a <= 0) continue;
            at(x, y) = mix(at(x, y), fill(px, py), cover[y * w + x] > 0 ? a : 1);
            coverage(x, y) = std::max(coverage(x, y), a);
        }
    }
}

void canvas::paint(const shape& s, rgb fill, float opacity) {
    paint(s, [fill](float, float) { return fill; }, opacity);
}

void canvas::glow(float cx, float cy, float radius, rgb light, float strength) {
    const int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(w, static_cast<int>(cx + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(h, static_cast<int>(cy + radius) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            if (d >= 1) continue;
            const float k = (1 - d) * (1 - d) * strength;
            rgb& c = at(x, y);
            c = {c.r + light.r * k, c.g + light.g * k, c.b + light.b * k};
        }
    }
}

void canvas::blit_from(const canvas& source, int sx, int sy) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            colour[y * w + x] = source.colour[(sy + y) * source.w + sx + x];
            cover[y * w + x] = 1;
        }
    }
}

void finish_sprite(canvas& c, rgb outline) {
    std::vector<bool> solid(c.w * c.h);
    for (int i = 0; i < c.w * c.h; ++i) solid[i] = c.cover[i] >= 0.5f;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            if (solid[y * c.w + x]) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < c.w && ny < c.h && solid[ny * c.w + nx]) {
                        edge = edge || dx == 0 || dy == 0;
                    }
                }
            }
            c.at(x, y) = outline;
            c.coverage(x, y) = edge ? 1.0f : 0.0f;
        }
    }
}

namespace {

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 255);
}
void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(v & 255);
    out.push_back(v >> 8);
}
unsigned char channel(float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255)); }

}  // namespace

void write_bmp(const canvas& c, const std::string& path, bool keep_mask) {
    const std::uint32_t stride = (c.w * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + stride * c.h;
    std::vector<unsigned char> out;
    out.reserve(size);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, size);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, c.w);
    put_u32(out, c.h);
    put_u16(out, 1);
    put_u16(out, 24);
    for (int i = 0; i < 6; ++i) put_u32(out, i == 1 ? stride * c.h : (i == 2 || i == 3 ? 2835 : 0));
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) {
            const bool masked = keep_mask && c.cover[y * c.w + x] < 0.5f;
            rgb p = c.colour[y * c.w + x];
            unsigned char r = channel(p.r), g = channel(p.g), b = channel(p.b);
            if (masked) {
                r = 255, g = 0, b = 255;
            } else if (r == 255 && g == 0 && b == 255) {
                g = 1;  // a painted pixel must never read as transparent
            }
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        for (std::uint32_t pad = c.w * 3; pad < stride; ++pad) out.push_back(0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}
