#include <emscripten.h>

#include "platform.h"
#include "ticks.h"
#include "web.h"

// The window is a canvas on the page; its title is the page's, its icon the page's own.
void name_window() {}

void set_window_icons() {}

// A frame copied to the screen goes onto the canvas now: only its rows that were written.
void send_window_requests() { put_written_rows(); }

// The scaler wrote these rows straight into the screen's memory.
void present_screen_block(int, int y, int, int h) { mark_rows_written(y, y + h); }

// The canvas would smooth a picture it scales itself: the shell scales here, into its pixels.
bool start_server_scaling(int, int, const screen_area&) { return false; }

void present_scaled_rows(BITMAP*, int, int) {}

void stop_server_scaling() {}

shown_picture read_shown_picture(BITMAP*) { return {}; }

const char* present_path() { return "the rows that changed put onto the page's canvas"; }

// The screen is the page's own memory: nothing is shared.
void protect_window_memory() {}

namespace {

bool watching = false;

EM_JS(int, page_hidden, (), { return Module.page.hidden() ? 1 : 0; });

}  // namespace

// A hidden tab cannot be seen: no frame runs until it is shown again. The page tells.
extern "C" EMSCRIPTEN_KEEPALIVE void magicbats_page_hidden(int hidden) {
    if (watching) pause_frames(hidden != 0);
}

void start_window_watch() {
    watching = true;
    pause_frames(page_hidden() != 0);
}

void stop_window_watch() {
    watching = false;
    pause_frames(false);
}
