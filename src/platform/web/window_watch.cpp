#include "platform/window_watch.h"

#include <emscripten.h>

#include "platform/game_calls.h"

// The canvas cannot be taken away from the page; a lost canvas is shown again by the page.
void install_lost_display_handlers() {}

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
