#pragma once

#include <allegro.h>

#include <stdexcept>

// The back buffer every frame is composed into; owned by grafika_be / grafika_ki.
extern BITMAP* vscreen;

// The library could not start, open the window or make the back buffer.
struct graphics_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts the library and opens a resx x resy window in 32-bit colour; throws graphics_error.
void grafika_be(int resx, int resy);
// Releases the back buffer and shuts the library down; safe after a failed grafika_be.
void grafika_ki();

// Draws a whole picture into the back buffer, skipping its mask-coloured pixels.
void draw_masked(BITMAP* picture, int x, int y);

// Copies the whole back buffer to the window.
void present();
