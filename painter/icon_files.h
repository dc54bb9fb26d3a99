#pragma once

// Writers for the launcher icons (PNG) and the window icon (XPM as C++ source), from a canvas
// whose coverage is the icon's alpha.

#include <string>
#include <vector>

#include "canvas.h"

// The launcher's icon sizes in pixels, written once: the painter paints a PNG of each, and CMake
// reads this list to install them (and writes it into the build tree for the install test).
inline constexpr int icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// The picture scaled to size x size by averaging, colour weighted by coverage.
canvas scaled(const canvas& c, int size);
// An RGBA PNG, compressed by our own deflate.
void write_png(const canvas& c, const std::string& path);
// A C++ source with the window's icon twice: `const char* NAME[]`, the XPM the library gives the
// window manager; and `NAME_argb[]` of `NAME_argb_size` values, the _NET_WM_ICON cardinals that
// panels read: for each picture its width, height and ARGB pixels, each in a long as Xlib wants.
void write_window_icon_source(const canvas& xpm, const std::vector<canvas>& argb,
                              const std::string& path, const std::string& name);
