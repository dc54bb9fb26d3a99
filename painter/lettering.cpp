#include "lettering.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace {

using polyline = std::vector<std::pair<float, float>>;

constexpr float advance = 5.4f;

// Points along an elliptic arc; angles in degrees, y pointing down.
polyline arc(float cx, float cy, float rx, float ry, float from, float to) {
    polyline points;
    const int steps = 14;
    for (int s = 0; s <= steps; ++s) {
        const float a = (from + (to - from) * s / steps) * std::numbers::pi_v<float> / 180;
        points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return points;
}

polyline join(polyline a, const polyline& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<char, std::vector<polyline>>& glyphs() {
    static const std::map<char, std::vector<polyline>> table = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.7f, 4}, {3.3f, 4}}}},
        {'B',
         {join({{0, 3}, {0, 0}, {2.4f, 0}},
               join(arc(2.4f, 1.5f, 1.4f, 1.5f, -90, 90), {{0, 3}, {2.6f, 3}})),
          join(arc(2.6f, 4.5f, 1.4f, 1.5f, -90, 90), {{0, 6}, {0, 3}})}},
        {'C', {arc(2.2f, 3, 2.2f, 3, -40, -320)}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'G', {join(arc(2.2f, 3, 2.2f, 3, -40, -360), {{2.4f, 3}})}},
        {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3.6f}, {4, 0}, {4, 6}}}},
        {'R',
         {join({{0, 6}, {0, 0}, {2.4f, 0}},
               join(arc(2.4f, 1.6f, 1.5f, 1.6f, -90, 90), {{0, 3.2f}})),
          {{2, 3.2f}, {4, 6}}}},
        {'S', {join(arc(2, 1.5f, 2, 1.5f, -25, -270), arc(2, 4.5f, 2, 1.5f, -90, 155))}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
    };
    return table;
}

}  // namespace

std::vector<segment> letter_strokes(const std::string& text, float x, float top, float unit) {
    std::vector<segment> out;
    for (char c : text) {
        const auto found = glyphs().find(c);
        if (found != glyphs().end()) {
            for (const polyline& line : found->second) {
                for (std::size_t i = 1; i < line.size(); ++i) {
                    out.push_back({x + line[i - 1].first * unit, top + line[i - 1].second * unit,
                                   x + line[i].first * unit, top + line[i].second * unit});
                }
            }
        }
        x += advance * unit;
    }
    return out;
}

float text_width(const std::string& text, float unit) {
    return text.empty() ? 0 : ((text.size() - 1) * advance + 4) * unit;
}

float stroke_distance(const std::vector<segment>& strokes, float px, float py) {
    float best = 1e9f;
    for (const segment& s : strokes) {
        const float dx = s.bx - s.ax, dy = s.by - s.ay, wx = px - s.ax, wy = py - s.ay;
        const float len2 = dx * dx + dy * dy;
        const float t = len2 > 0 ? std::clamp((wx * dx + wy * dy) / len2, 0.0f, 1.0f) : 0;
        best = std::min(best, std::hypot(wx - dx * t, wy - dy * t));
    }
    return best;
}
