#pragma once

#include "platform/game_calls.h"

// What the player and the system ask of the game between two frames: the buttons and ESC, the
// window's close button and the signals that end a program. The library's input thread and
// signal handlers only set atomics here; the loops read them.

// request_quit and quit_requested are the platform's to call too (platform/game_calls.h).

// Sets the library's mouse, keyboard and close-button callbacks.
void install_input_callbacks();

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

// The pointer on the picture, in its own 800 x 600 coordinates, wherever and however large the
// picture is shown.
int pointer_x();
int pointer_y();

// The signal that asked to quit, or 0.
int quit_signal();
