#pragma once

#include <allegro.h>

#include "views.h"

// The presenting's part of a graphics mode: the picture's place on the window, and whether the
// display server or the scaler scales it there.

// Call after each graphics mode, with the view it opened.
void start_presenting(const view& shown);
// Call before each graphics mode and at the end: the server's copy and the scaled place go.
void stop_presenting();

// How the window's image reaches the screen, for a Debug build's report.
void say_present_path();

// Whether row y of `a` and `b` differ in their first w pixels (32-bit bitmaps).
bool row_differs(BITMAP* a, BITMAP* b, int y, int w);
