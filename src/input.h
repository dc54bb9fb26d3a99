#pragma once

// What the player and the system ask of the game between two frames: the buttons and ESC, the
// window's close button and the signals that end a program. The library's input thread and
// signal handlers only set atomics here; the loops read them.

// Sets the library's mouse, keyboard and close-button callbacks.
void install_input_callbacks();

// Takes over SIGINT, SIGTERM, SIGHUP and SIGQUIT from the library so that they end the program
// the way the close button does. ignored_at_start says which of them the parent ignored: those
// stay ignored. Call save_ignored_signals() before the library starts.
struct ignored_signals {
    unsigned mask = 0;
};
ignored_signals save_ignored_signals();
void install_quit_signals(ignored_signals ignored_at_start);

// The left button, for the menu: down now, or pressed and released since the last read.
bool left_button_pressed();
// Any button, for a shot: down now, or pressed and released since the last read.
bool any_button_pressed();
// ESC: down now, or tapped since the last read.
bool escape_pressed();
// Forgets presses that came before a new screen took over the input.
void forget_presses();

// True once the close button was pressed or a quit signal arrived.
bool quit_requested();
// The signal that asked to quit, or 0.
int quit_signal();
// Lets a new menu run after a quit request was handled (tests run many menus in one process).
void clear_quit_request();
