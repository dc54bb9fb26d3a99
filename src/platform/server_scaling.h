#pragma once

#include <allegro.h>

#include <vector>

#include "screen_area.h"

// Whether the display server itself scales the picture onto its place on the window, keeping
// the unscaled picture: the screen bitmap then holds only the bars around the place, and each
// exposed part of the window is shown again by the server. Call after each graphics mode, with
// the picture's size and its place. False where the server cannot (a remote display, no such
// extension, another pixel format) or would not show the scaler's very pixels (where it blends
// them): the display wing scales then.
bool start_server_scaling(int picture_w, int picture_h, const screen_area& place);
// Shows rows [first, end) of the picture, a 32-bit bitmap in the screen's format, scaled into its
// place; send_window_requests sends it on.
void present_scaled_rows(BITMAP* picture, int first, int end);
// Call before each graphics mode and at the end; safe when the server does not scale.
void stop_server_scaling();
// For the check build: what the window shows of the picture's place while the server scales,
// read back into a bitmap of the place's size. In the place's coordinates: the part on the screen
// (none while the window is not shown), and the blocks of it under other windows, which show
// those windows' pixels.
struct shown_picture {
    screen_area part;
    std::vector<screen_area> covered;
};
shown_picture read_shown_picture(BITMAP* into);
