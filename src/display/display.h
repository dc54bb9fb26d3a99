#pragma once

#include <allegro.h>

#include <stdexcept>

// The display wing's face: what the loops use to show the picture. Inside the wing: the views
// (views.h, shown_view.cpp), the presenting (present.cpp, present_check.cpp in the check
// build), the scaler (scaler.h) and the library's start and stop (library.cpp).

// The back buffer every frame is composed into; owned by start_graphics / stop_graphics.
extern BITMAP* back_buffer;

// The library could not start, open the window or make the back buffer.
struct graphics_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How the picture is shown: a window `scale` hundredths of its size (views.h), or the whole
// screen. F11 switches between that window and full screen at any moment.
struct display_choice {
    // 0 follows the scale the desktop declares.
    int scale = 0;
    bool fullscreen = false;
    // Asked on the command line: a line on stderr says so when the screen cannot hold it.
    bool scale_asked = false;
    // The window's size the player last gave it by its edges or by maximising it, which a scale
    // asked on the command line overrides; 0 x 0 for none.
    int window_w = 0, window_h = 0;
    // Told the player's choice each time F11 has switched: full screen or not.
    void (*remember)(bool fullscreen) = nullptr;
    // Told the window's new size each time the player has resized it.
    void (*remember_window)(int w, int h) = nullptr;
};

// Starts the library and opens a window in 32-bit colour for a resx x resy back buffer;
// throws graphics_error. A scale too large for the screen's work area becomes the largest that
// fits. Returns with no window when a quit was asked while the library started (quit_requested).
void start_graphics(int resx, int resy, display_choice choice = {});
// Releases the back buffer and shuts the library down; safe after a failed start_graphics.
void stop_graphics();

// Before a frame: switches between window and full screen when F11 asked for it, follows the
// monitor under a full screen that changed size, or the window's new size.
void follow_view_requests();

// Draws a whole picture into the back buffer, skipping its mask-coloured pixels.
void draw_masked(BITMAP* picture, int x, int y);

// Copies the back buffer to the window, scaled when the window is larger than it: only the rows
// that changed since the last frame.
void present();

// Shows the pointer over the screen (after a new screen or menu takes over the input).
void show_pointer();

// Where the pointer is on the picture, in the back buffer's coordinates, wherever and however
// large the picture is shown; exactly mouse_x and mouse_y in an unscaled window.
struct picture_point {
    int x = 0, y = 0;
};
picture_point pointer_on_picture();
