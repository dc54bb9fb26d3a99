#include "platform/window_watch.h"

#include <allegro.h>
#include <winalleg.h>

#include <algorithm>
#include <atomic>

#include "platform/game_calls.h"
#include "window_messages.h"

std::atomic<bool> display_changed{false};

namespace {

std::atomic<bool> watching{false};

// The library opens a full-screen mode as a framed window whose inside is the desktop's size,
// larger than Windows lets a window grow by default (the screen and a frame): the tracking size
// is raised to twice the desktop, so the frame fits until the window loses it.
void allow_desktop_sized_inside(MINMAXINFO& limits) {
    int width = 0, height = 0;
    get_desktop_resolution(&width, &height);
    limits.ptMaxTrackSize.x = std::max<LONG>(limits.ptMaxTrackSize.x, 2 * width);
    limits.ptMaxTrackSize.y = std::max<LONG>(limits.ptMaxTrackSize.y, 2 * height);
}

// On the library's window thread, before the library's own handling of each message; 0 ends
// the message there, with *result as its answer.
int on_window_message(HWND, UINT message, WPARAM wparam, LPARAM lparam, int* result) {
    if (message == WM_GETMINMAXINFO) {
        allow_desktop_sized_inside(*reinterpret_cast<MINMAXINFO*>(lparam));
        *result = 0;
        return 0;
    }
    if (message == WM_DISPLAYCHANGE) display_changed = true;
    if (message == WM_SIZE && watching) {
        if (wparam == SIZE_MINIMIZED) pause_frames(true);
        if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) pause_frames(false);
    }
    return 1;  // the library handles it too
}

}  // namespace

void watch_window_messages() { win_set_msg_pre_proc(on_window_message); }

// No connection to a display can be lost, and no other program can destroy the window: only the
// thread that made a window can.
void install_lost_display_handlers() {}

void start_window_watch() {
    watching = true;
    pause_frames(IsIconic(win_get_window()));
}

void stop_window_watch() {
    watching = false;
    pause_frames(false);
}
