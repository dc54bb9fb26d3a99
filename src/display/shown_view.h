#pragma once

#include "display.h"

// The view on show: the window the player asked for or full screen, F11's switch between them,
// and the pointer's place on the picture.

// The window the player asked for, or the desktop's scale, or the largest that fits with its
// frame in the primary monitor's work area; or full screen on that monitor.
void open_first_view(display_choice choice);
// Forgets the view at the end, so that a new start begins afresh.
void close_shown_view();
