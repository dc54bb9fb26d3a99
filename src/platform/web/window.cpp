#include <emscripten.h>
#include <emscripten/html5.h>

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

// A hidden tab cannot be seen: no frame runs until it is shown again.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    pause_frames(e->hidden);
    return EM_FALSE;
}

}  // namespace

void start_window_watch() {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
    EmscriptenVisibilityChangeEvent now{};
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS)
        pause_frames(now.hidden);
}

void stop_window_watch() {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    pause_frames(false);
}
