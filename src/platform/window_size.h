#pragma once

#include "screen_area.h"

// The plain window's size, which the player may change: an edge dragged, the window maximised.
// The picture then takes the largest place that fits in it (views.h's fitted_view).

// Lets the window manager resize the plain window and maximise it, down to min_w x min_h. Call
// after each graphics mode of the plain window, which fixes its size again. Nothing where the
// platform keeps its window's size fixed.
void let_window_resize(int min_w, int min_h);

// The plain window's size as it is now (at its corner 0, 0); empty where the platform keeps its
// window's size fixed, or the window is not there.
screen_area plain_window_size();

// Opens the plain window's first graphics mode and shows the window at w x h, resizable from
// its first showing, so that the window manager frames it from the first as it frames it after:
// the frame the fit asked for is the one it gets, and the window keeps its place. False where
// the platform cannot, or the library refused: then there is no screen.
bool open_resizable_window(int w, int h, int min_w, int min_h);

// Makes the graphics mode anew at w x h inside the window as it stands: the window keeps its
// place, its size and its state (maximised, say), and the pointer stays where the player has it.
// False where the platform cannot, or the library refused: then there is no screen.
bool resize_graphics_in_place(int w, int h);
