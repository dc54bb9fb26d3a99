#pragma once

// What only Linux and X11 need, kept apart from the game's own steps: the library's start with
// the input thread's timer slack, the window's shared memory, closed standard files and the
// signals that end a program.

// Starts the library on its defaults (no allegro.cfg is read), with the input thread's
// wake-ups coalesced; returns allegro_init's result.
int start_library();

// Narrows the window's shared-memory segment to its owner and marks it for removal.
void protect_window_memory();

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
