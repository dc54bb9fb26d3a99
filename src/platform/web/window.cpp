#include "platform/window.h"

#include <emscripten.h>

#include "web.h"

// The window is a canvas on the page; its title is the page's, its icon the page's own.
void name_window() {}

void set_window_icons() {}

// A frame copied to the screen goes onto the canvas now: only its rows that were written.
void send_window_requests() { put_written_rows(); }

// The scaler wrote these rows straight into the screen's memory.
void present_screen_block(int, int y, int, int h) { mark_rows_written(y, y + h); }

const char* present_path() { return "the rows that changed put onto the page's canvas"; }

// The screen is the page's own memory: nothing is shared.
void protect_window_memory() {}
