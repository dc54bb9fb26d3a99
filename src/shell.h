#pragma once

#include <allegro.h>

#include <stdexcept>

#include "view.h"

// The back buffer every frame is composed into; owned by start_graphics / stop_graphics.
extern BITMAP* back_buffer;

// The library could not start, open the window or make the back buffer.
struct graphics_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How the picture is shown: a window `scale` hundredths of its size (view.h), or the whole
// screen. F11 switches between that window and full screen at any moment.
struct display_choice {
    // 0 follows the scale the desktop declares (platform.h).
    int scale = 0;
    bool fullscreen = false;
    // Asked on the command line: a line on stderr says so when the screen cannot hold it.
    bool scale_asked = false;
    // Told the player's choice each time F11 has switched: full screen or not.
    void (*remember)(bool fullscreen) = nullptr;
};

// Starts the library and opens a window in 32-bit colour for a resx x resy back buffer;
// throws graphics_error. A scale too large for the screen becomes the largest that fits. Returns
// with no window when a quit was asked while the library started (quit_requested).
void start_graphics(int resx, int resy, display_choice choice = {});
// Releases the back buffer and shuts the library down; safe after a failed start_graphics.
void stop_graphics();

// Draws a whole picture into the back buffer, skipping its mask-coloured pixels.
void draw_masked(BITMAP* picture, int x, int y);

// Copies the whole back buffer to the window, scaled when the window is larger than it; first
// switches between window and full screen when F11 asked for it.
void present();

// The pointer in the back buffer's coordinates, wherever and however large the picture is
// shown; exactly mouse_x and mouse_y in an unscaled window.
// Call after each show_mouse(screen): sends the requests it queued, and removes the 10 ms
// timer the library leaves to move a pointer it draws, when the platform draws it instead.
void pointer_shown();

int pointer_x();
int pointer_y();
