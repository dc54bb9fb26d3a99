#pragma once

// What the player and the system ask of the game between two frames: the buttons and ESC, the
// window's close button and the signals that end a program. The library's input thread and
// signal handlers only set atomics here; the loops read them.

// Sets the library's mouse, keyboard and close-button callbacks.
void install_input_callbacks();

// Asks the loops to end, as the close button does; signal is the quit signal's number. Only an
// atomic store, so a signal handler may call it.
void request_quit(int signal) noexcept;

// The left button, for the menu: down now, or pressed and released since the last read.
bool left_button_pressed();
// Any button, for a shot: down now, or pressed and released since the last read.
bool any_button_pressed();
// ESC: down now, or tapped since the last read.
bool escape_pressed();
// F11: pressed since the last read.
bool fullscreen_switch_requested();
// Forgets presses that came before a new screen took over the input.
void forget_presses();

// True once the close button was pressed or a quit signal arrived.
bool quit_requested();
// The signal that asked to quit, or 0.
int quit_signal();
// Lets a new menu run after a quit request was handled (tests run many menus in one process).
void clear_quit_request();
