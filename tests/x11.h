#pragma once

// Helpers that reach the real X display the tests run under: windows, pointer, pixels.

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t mask_colour = 0xff00ff;

// Pixels as 0xRRGGBB, row by row.
struct image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[y * w + x]; }
};

// Runs xdotool with the arguments; true when it succeeded.
bool xdotool(const std::string& args);

// The window with this title, waiting up to timeout_ms for it to appear; 0 if none.
unsigned long wait_for_window(const std::string& title, int timeout_ms);

// Sends the close request a window manager's close button sends (WM_DELETE_WINDOW).
void send_close_request(unsigned long window);

// A window's property of 32-bit CARDINALs (such as _NET_WM_ICON); empty if it has none.
std::vector<unsigned long> cardinal_property(unsigned long window, const std::string& name);

// A block of the window's pixels as they are on the screen.
image capture(unsigned long window, int x, int y, int w, int h);

// Reads one of our uncompressed BMP pictures, 8 or 24 bits a pixel.
image read_bmp(const std::string& path);

// Whether any frame of the wizard stands whole at his column and the given row of a shot, read
// from the pictures in ./Data.
bool wizard_in(const image& shot, int row);

// The share of the picture's non-mask pixels that appear unchanged at (x, y) in the shot.
double match(const image& shot, const image& picture, int x, int y);

// A window's place on the screen and its size.
struct placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const placement&) const = default;
};
placement placement_of(unsigned long window);

// Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK).
bool window_manager_running();
