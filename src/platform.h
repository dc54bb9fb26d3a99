#pragma once

#include <string>

// What only Linux and X11 need, kept apart from the game's own steps: the library's start with
// its input thread, the window's shared memory, the frame's flush, the pointer's timer, closed
// standard files, the signals that end a program, a lost display or window, and an iconified
// window.

// Starts the library on its defaults (no allegro.cfg is read), with an input thread that sleeps
// until the X server sends something (or, built without it, the library's own thread with its
// wake-ups coalesced) and a timer thread that sleeps until a timer is due; returns
// allegro_init's result.
int start_library();

// Sends what this thread asked of the X server (a frame just copied to the window, the pointer
// shown) now: the input thread no longer flushes the connection every 10 ms.
void send_window_requests();

// show_mouse(screen) queues X requests and leaves a 10 ms timer that moves the pointer; with the
// X server drawing the pointer itself, that timer has nothing to do. Sends the requests and
// removes the timer then.
void pointer_shown();

// Whether the window's image is shared with the X server (MIT-SHM) or sent down the connection.
bool window_uses_shared_memory();

// Narrows the window's shared-memory segment to its owner and marks it for removal.
void protect_window_memory();

// Gives the library's window an icon in _NET_WM_ICON, which panels read: for each size its width,
// height and ARGB pixels, count values in all. Call once the window is open.
void set_window_icon_property(const unsigned long* cardinals, unsigned long count);

// Asks the window manager to show the game's window over the whole screen, without a mode
// switch, and waits up to a second for the window to get there.
void show_over_whole_screen();

// Sends a block of the screen bitmap, drawn straight into its rows, on to the window.
void show_screen_block(int x, int y, int w, int h);

// Reopens a closed 0, 1 or 2 on /dev/null.
void reopen_closed_standard_files();

// Which of SIGINT, SIGTERM, SIGHUP and SIGQUIT the parent ignored: those stay ignored.
struct ignored_signals {
    unsigned mask = 0;
};
// Call before the library starts, which takes the signals over.
ignored_signals save_ignored_signals();
// Takes the quit signals over from the library so that they end the program the way the close
// button does.
void install_quit_signals(ignored_signals ignored_at_start);

// Ends the program at once, with one line on stderr and status 1, when the connection to the
// display is lost or another client destroys the game's window; other X errors keep Xlib's
// handling. Call once the window is open.
void install_x_error_handlers();

// Watches the game's window on a connection of its own and pauses the frames (pause_frames)
// while the window manager keeps it iconified. Call once the window is open.
void start_window_watch();
// Ends the watch; safe when none runs.
void stop_window_watch();

// Shows a fatal error's text in a message window (xmessage), for a player who started the game
// from a desktop launcher and sees no terminal. The window is a detached process of its own, so
// the game ends at once; with standard error on a terminal, or no display, nothing is shown.
void show_error_window(const std::string& text);
