#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the game's 800 x 600 picture lands on the window: the window's size and the picture's
// place and size in it. The game itself only ever sees its own 800 x 600 coordinates.
struct view {
    int window_w = 0, window_h = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool fullscreen = false;
};

// A window's scale counts hundredths: 150 is a window 1.5 times the picture, 1200 x 900. A
// hundredth is 8 columns and 6 rows, so every window is whole pixels and exactly 4:3.
constexpr int whole_scale = 100;
constexpr int min_window_scale = 100;
constexpr int max_window_scale = 400;
// Only a screen smaller than the picture shrinks the window below it, down to a tenth.
constexpr int min_fitted_scale = 10;

// "1", "1.5" or "1.25": a number from 1 to 4 with at most two decimals, nothing around it.
std::optional<int> read_scale(std::string_view text);
// The shortest text that reads back as the scale: 200 is "2", 180 "1.8", 125 "1.25".
std::string scale_text(int scale);

// A window `scale` hundredths of the picture's size, the picture filling it.
view window_view(int scale);
// A window of any size (the player dragged its edge, or maximised it): the picture as large as
// fits with its proportions kept, centred, bars on the sides it leaves.
view fitted_view(int window_w, int window_h);
// The whole screen, fitted the same way.
view fullscreen_view(int screen_w, int screen_h);
// The largest window scale up to `wanted` that fits the screen, to the hundredth: below 1 only
// where the screen is smaller than the picture, min_fitted_scale at the least.
int fitting_scale(int wanted, int screen_w, int screen_h);
bool is_unscaled(const view& v);

// The picture's column (or row) under a window column (or row): the picture pixel whose area the
// window pixel starts in, which the scaler draws it from (wholly, or blended with the next), so
// the pointer lands on the pixel the player sees; the bars clamp to the picture's edge.
int picture_coordinate(int at, int offset, int size, int picture_size);
