#include "platform/window_size.h"

// The library's GDI window keeps the size of its graphics mode: here the window stays as it was
// opened, resized only through F11 and --scale.

void let_window_resize(int, int) {}

screen_area plain_window_size() { return {}; }

bool open_resizable_window(int, int, int, int) { return false; }

bool resize_graphics_in_place(int, int) { return false; }
