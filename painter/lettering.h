#pragma once

// A stroked capital alphabet for the game's few words, drawn as distance fields.

#include <string>
#include <vector>

struct segment {
    float ax, ay, bx, by;
};

// The strokes of text in capitals, each letter 4 x 6 units, scaled and placed at (x, top).
std::vector<segment> letter_strokes(const std::string& text, float x, float top, float unit);
// Width of text in pixels at the given unit.
float text_width(const std::string& text, float unit);
// Distance from (px, py) to the nearest stroke's centre line.
float stroke_distance(const std::vector<segment>& strokes, float px, float py);
