#include <allegro.h>
#include <winalleg.h>

#include "platform.h"
#include "ticks.h"

namespace {

// On the library's window thread, before the library's own handling of each message.
int on_window_message(HWND, UINT message, WPARAM kind, LPARAM, int*) {
    if (message == WM_SIZE && kind == SIZE_MINIMIZED) pause_frames(true);
    if (message == WM_SIZE && (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED))
        pause_frames(false);
    return 1;  // the library handles it too
}

}  // namespace

// No connection to a display can be lost, and no other program can destroy the window: only the
// thread that made a window can.
void install_lost_display_handlers() {}

void start_window_watch() {
    win_set_msg_pre_proc(on_window_message);
    pause_frames(IsIconic(win_get_window()));
}

void stop_window_watch() {
    win_set_msg_pre_proc(nullptr);
    pause_frames(false);
}
