#include "platform/window_size.h"

// The canvas keeps the size of its graphics mode: the page scales it to fit itself, and the
// player changes it only through F11.

void let_window_resize(int, int) {}

screen_area plain_window_size() { return {}; }

bool open_resizable_window(int, int, int, int) { return false; }

bool resize_graphics_in_place(int, int) { return false; }
