#include "platform/full_screen.h"

#include <emscripten.h>

#include <algorithm>

#include "layout.h"
#include "web.h"

// Full screen is the browser's (the Fullscreen API) over the part of the page that holds the
// canvas; the game draws its own bars around the picture. A browser grants it only while the
// player has just pressed a key or clicked: F11 or the page's button. Asked at another moment
// (the remembered choice, when the page opens) the canvas covers the page instead, and the
// player's next key or click takes it to full screen. The browser may leave full screen by
// itself (ESC held, its own menu); the game is then switched back to its window, as by F11.

namespace {

bool shown_full = false;
bool size_changed = false;

EM_JS(int, page_width, (), { return Module.page.pageSize()[0]; });
EM_JS(int, page_height, (), { return Module.page.pageSize()[1]; });
EM_JS(int, page_in_full_screen, (), { return Module.page.inFullScreen() ? 1 : 0; });
EM_JS(void, ask_for_full_screen, (), { Module.page.enterFullScreen(); });
EM_JS(void, leave_full_screen, (), { Module.page.leaveFullScreen(); });

}  // namespace

// The screen in the canvas's pixels.
screen_area primary_monitor() {
    int w = 0, h = 0;
    get_desktop_resolution(&w, &h);
    return {0, 0, w, h};
}

// The page scales the canvas down to fit itself, so nothing is kept from it: the picture keeps
// at least its own pixels on a small screen, where the page shows them smaller.
screen_area work_area() {
    const screen_area screen = primary_monitor();
    return {0, 0, std::max(screen.w, picture_w), std::max(screen.h, picture_h)};
}

// The canvas has no frame: the page around it is the game's own.
frame_sizes window_frame() { return {}; }

std::optional<drawn_frame> frame_drawn_around_window() { return std::nullopt; }

// In full screen the browser's own size of it, which a browser may keep smaller than the screen.
screen_area window_monitor() {
    if (page_in_full_screen()) return {0, 0, page_width(), page_height()};
    return primary_monitor();
}

void show_full_screen(const screen_area&) {
    shown_full = true;
    settings_may_have_changed();
    ask_for_full_screen();
}

// The page's size changed (full screen granted, the browser window resized): a full screen
// follows it.
bool monitors_changed() {
    const bool changed = size_changed;
    size_changed = false;
    return changed;
}

bool fullscreen_key_down() { return fullscreen_key_held(); }

void show_as_plain_window() {
    const bool was_full = shown_full;
    shown_full = false;
    if (was_full) settings_may_have_changed();
    leave_full_screen();
}

// The page calls these.
extern "C" {

// The browser left full screen, or refused it: the game goes back to its window.
EMSCRIPTEN_KEEPALIVE void magicbats_full_screen_ended() {
    if (shown_full) press_fullscreen_key();
}

// The page's button: F11.
EMSCRIPTEN_KEEPALIVE void magicbats_full_screen_button() { press_fullscreen_key(); }

EMSCRIPTEN_KEEPALIVE void magicbats_page_resized() { size_changed = true; }
}
