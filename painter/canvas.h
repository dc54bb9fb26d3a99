#pragma once

// A small RGB canvas with coverage, soft shapes and a BMP writer, for painting the game's pictures.

#include <functional>
#include <string>
#include <vector>

struct rgb {
    float r, g, b;
};

rgb mix(rgb a, rgb b, float t);
rgb hex(unsigned value);
float clamp01(float v);

// Where a shape can cover pixels; outside it the distance is at least half a pixel.
struct bounds {
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;  // everywhere, unless known
};

// Signed distance to a shape: negative inside, in pixels. Painting visits only its bounds.
struct shape {
    std::function<float(float x, float y)> distance;
    bounds box;

    template <typename F>
    shape(F f, bounds b = {}) : distance(std::move(f)), box(b) {}
    float operator()(float x, float y) const { return distance(x, y); }
};
shape circle(float cx, float cy, float r);
shape ellipse(float cx, float cy, float rx, float ry);
shape capsule(float ax, float ay, float bx, float by, float r);
shape polygon(std::vector<std::pair<float, float>> points);
shape rounded_box(float x0, float y0, float x1, float y1, float r);

struct canvas {
    int w, h;
    std::vector<rgb> colour;
    std::vector<float> cover;  // 0 = empty, 1 = painted

    canvas(int width, int height);
    rgb& at(int x, int y) { return colour[y * w + x]; }
    float& coverage(int x, int y) { return cover[y * w + x]; }

    // Paints fill(x, y) wherever the shape covers, with antialiased edges.
    void paint(const shape& s, const std::function<rgb(float, float)>& fill, float opacity = 1);
    void paint(const shape& s, rgb fill, float opacity = 1);
    // Adds light around (cx, cy), fading out over radius.
    void glow(float cx, float cy, float radius, rgb light, float strength);
    void blit_from(const canvas& source, int sx, int sy);
};

// Sprites have hard silhouettes on the mask colour: a dark outline is drawn around them first.
void finish_sprite(canvas& c, rgb outline);
// Writes an uncompressed BMP of 24 bits a pixel, or of 8 with a palette of at most 256 colours.
// With keep_mask, empty pixels become the mask colour; painted ones never are.
void write_bmp(const canvas& c, const std::string& path, bool keep_mask, int bits);
