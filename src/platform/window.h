#pragma once

// The game's window on the platform, and getting a frame onto it.
//
// The display wing relies on one thing of every platform: the screen bitmap's rows hold the
// window's image in memory, in the back buffer's format, so it compares a frame with them and
// scales straight into them; except where the display server scales the picture itself
// (server_scaling.h), when they hold only the bars around it.

// Names the window the library is about to open and gives it the game's icon, so that a desktop
// matches it to its launcher. Call before start_library.
void name_window();
// Gives the open window its icons in every size, for panels and task switchers.
void set_window_icons();

// Sends what this thread asked of the window (a frame just copied to it, the pointer shown) on
// at once, instead of at the next beat of the library's input handling.
void send_window_requests();

// Shows on the window a block of the screen whose rows were written straight into memory (by the
// scaler), which the library's drawing calls would otherwise have shown.
void present_screen_block(int x, int y, int w, int h);

// How the window's image reaches the screen, in a few words, for a Debug build's report.
const char* present_path();

// Call after each graphics mode: where the library shares the window's image with the display
// server, narrows that memory to its owner and marks it for removal.
void protect_window_memory();
