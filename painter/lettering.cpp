/*
 * Turns text into line segments and measures how far a point lies from them, so that letters can
 * be shaded by distance. A table holds the capitals in use as polylines on a 4 x 6 grid, and
 * letter_strokes scales and places them as one flat list of segments. stroke_distance then
 * searches that list for the nearest stroke, comparing squares and skipping strokes whose box is
 * already too far away.
 */
#include "lettering.h"

#include <algorithm>
#include <map>

#include "canvas.h"

namespace {

using polyline = std::vector<point>;

// Letters are 4 units wide, which leaves 1.4 between neighbours.
constexpr num advance = 5.4;

// Points along an elliptic arc; angles in degrees, y pointing down.
polyline arc(num cx, num cy, num rx, num ry, num from, num to) {
    polyline points;
    const int steps = 14;
    for (int s = 0; s <= steps; ++s) {
        // y points down, so -90 is the top and falling angles run anticlockwise: C goes from -40
        // over the top and left to -320.
        const num a = (from + (to - from) * s / steps) * pi / 180;
        points.push_back({cx + rx * cos(a), cy + ry * sin(a)});
    }
    return points;
}

polyline join(polyline a, const polyline& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<char, std::vector<polyline>>& glyphs() {
    static const std::map<char, std::vector<polyline>> table = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.7, 4}, {3.3, 4}}}},
        {'B',
         {join({{0, 3}, {0, 0}, {2.4, 0}},
               join(arc(2.4, 1.5, 1.4, 1.5, -90, 90), {{0, 3}, {2.6, 3}})),
          join(arc(2.6, 4.5, 1.4, 1.5, -90, 90), {{0, 6}, {0, 3}})}},
        {'C', {arc(2.2, 3, 2.2, 3, -40, -320)}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'G', {join(arc(2.2, 3, 2.2, 3, -40, -360), {{2.4, 3}})}},
        {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3.6}, {4, 0}, {4, 6}}}},
        {'R',
         {join({{0, 6}, {0, 0}, {2.4, 0}}, join(arc(2.4, 1.6, 1.5, 1.6, -90, 90), {{0, 3.2}})),
          {{2, 3.2}, {4, 6}}}},
        {'S', {join(arc(2, 1.5, 2, 1.5, -25, -270), arc(2, 4.5, 2, 1.5, -90, 155))}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
    };
    return table;
}

}  // namespace

std::vector<segment> letter_strokes(const std::string& text, num x, num top, num unit) {
    std::vector<segment> out;
    for (char c : text) {
        const auto found = glyphs().find(c);
        if (found != glyphs().end()) {
            for (const polyline& line : found->second) {
                for (std::size_t i = 1; i < line.size(); ++i) {
                    out.push_back({x + line[i - 1].x * unit, top + line[i - 1].y * unit,
                                   x + line[i].x * unit, top + line[i].y * unit});
                }
            }
        }
        // A character without a glyph, such as the space, draws nothing but still takes its width.
        x += advance * unit;
    }
    return out;
}

num text_width(const std::string& text, num unit) {
    // Testing for empty first keeps the unsigned size() - 1 from wrapping.
    return text.empty() ? 0 : ((text.size() - 1) * advance + 4) * unit;
}

num stroke_distance(const std::vector<segment>& strokes, num px, num py) {
    std::uint64_t best = ~std::uint64_t{0};
    for (const segment& s : strokes) {
        // a stroke whose box is farther than the best so far cannot be nearer
        const num outside_x =
            std::max({std::min(s.ax, s.bx) - px, px - std::max(s.ax, s.bx), num(0)});
        const num outside_y =
            std::max({std::min(s.ay, s.by) - py, py - std::max(s.ay, s.by), num(0)});
        if (square_sum(outside_x, outside_y) >= best) continue;
        const num dx = s.bx - s.ax, dy = s.by - s.ay, wx = px - s.ax, wy = py - s.ay;
        const num len2 = dx * dx + dy * dy;
        // Clamping keeps the nearest point on the stroke; a stroke of no length counts as its
        // start point.
        const num t = len2 > 0 ? std::clamp((wx * dx + wy * dy) / len2, num(0), num(1)) : 0;
        best = std::min(best, square_sum(wx - dx * t, wy - dy * t));
    }
    // Without strokes, a distance far beyond a stroke's reach.
    return strokes.empty() ? num(1e9) : root_of_square_sum(best);
}
