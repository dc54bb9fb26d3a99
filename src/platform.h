#pragma once

// What only Linux and X11 need, kept apart from the game's own steps: the library's start with
// its input thread, the window's shared memory, the frame's flush, the pointer's timer, closed
// standard files and the signals that end a program.

// Starts the library on its defaults (no allegro.cfg is read), with an input thread that sleeps
// until the X server sends something (or, built without it, the library's own thread with its
// wake-ups coalesced); returns allegro_init's result.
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
