#pragma once

// What a platform may call in the game: its input thread, signal handlers and window watch
// call these. Besides them the X11 side uses the display wing's area shares (display/scaler.h),
// so that the server scales by the same pixels, and its error window, a small program of its
// own, runs on the display face and the ticks like the menu.

// Asks the loops to end, as the close button does; signal is the quit signal's number. Only an
// atomic store, so a signal handler may call it.
void request_quit(int signal) noexcept;
// True once the close button was pressed or a quit signal arrived.
bool quit_requested();

// While paused (the window minimised) the ticks still count, at most 2, but no frame is due.
void pause_frames(bool paused) noexcept;
