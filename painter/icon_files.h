#pragma once

// Writers for the launcher icons (PNG) and the window icon (XPM as C++ source), from a canvas
// whose coverage is the icon's alpha.

#include <string>

#include "canvas.h"

// The picture scaled to size x size by averaging, colour weighted by coverage.
canvas scaled(const canvas& c, int size);
// An RGBA PNG, compressed by our own deflate.
void write_png(const canvas& c, const std::string& path);
// A C++ source defining `const char* name[]`: the XPM the library gives the window manager.
void write_xpm_source(const canvas& c, const std::string& path, const std::string& name);
