#pragma once

// A stroked capital alphabet for the game's few words, drawn as distance fields.

#include <string>
#include <vector>

#include "num.h"

struct segment {
    num ax, ay, bx, by;
};

// The strokes of text in capitals, each letter 4 x 6 units, scaled and placed at (x, top).
std::vector<segment> letter_strokes(const std::string& text, num x, num top, num unit);
// Width of text in pixels at the given unit.
num text_width(const std::string& text, num unit);
// Distance from (px, py) to the nearest stroke's centre line.
num stroke_distance(const std::vector<segment>& strokes, num px, num py);
