#pragma once

// A small RGB canvas with coverage, soft shapes and a BMP writer, for painting the game's pictures.

#include <functional>
#include <string>
#include <vector>

#include "num.h"

struct point {
    num x, y;
};

struct rgb {
    num r, g, b;
};

rgb mix(rgb a, rgb b, num t);
rgb hex(unsigned value);
num clamp01(num v);

// Where a shape can cover pixels; outside it the distance is at least half a pixel.
struct bounds {
    num x0 = -1e9, y0 = -1e9, x1 = 1e9, y1 = 1e9;  // everywhere, unless known
};

// Signed distance to a shape: negative inside, in pixels. Painting visits only its bounds.
struct shape {
    std::function<num(num x, num y)> distance;
    bounds box;

    template <typename F>
    shape(F f, bounds b = {}) : distance(std::move(f)), box(b) {}
    num operator()(num x, num y) const { return distance(x, y); }
};
shape circle(num cx, num cy, num r);
shape ellipse(num cx, num cy, num rx, num ry);
shape capsule(num ax, num ay, num bx, num by, num r);
shape polygon(std::vector<point> points);
shape rounded_box(num x0, num y0, num x1, num y1, num r);

struct canvas {
    int w, h;
    std::vector<rgb> colour;
    std::vector<num> cover;  // 0 = empty, 1 = painted

    canvas(int width, int height);
    rgb& at(int x, int y) { return colour[y * w + x]; }
    num& coverage(int x, int y) { return cover[y * w + x]; }

    // Paints fill(x, y) wherever the shape covers, with antialiased edges.
    void paint(const shape& s, const std::function<rgb(num, num)>& fill, num opacity = 1);
    void paint(const shape& s, rgb fill, num opacity = 1);
    // Adds light around (cx, cy), fading out over radius.
    void glow(num cx, num cy, num radius, rgb light, num strength);
    void blit_from(const canvas& source, int sx, int sy);
};

// Sprites have hard silhouettes on the mask colour: a dark outline is drawn around them first.
void finish_sprite(canvas& c, rgb outline);
// Writes an uncompressed BMP of 24 bits a pixel, or of 8 with a palette of at most 256 colours.
// With keep_mask, empty pixels become the mask colour; painted ones never are.
void write_bmp(const canvas& c, const std::string& path, bool keep_mask, int bits);
