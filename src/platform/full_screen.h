#pragma once

#include <optional>

#include "screen_area.h"

// Full screen over a monitor, and the monitors themselves.

// The monitor full screen starts on: the desktop's primary one (or its first, or the whole
// desktop when it reports none).
screen_area primary_monitor();
// The part of the primary monitor a window may cover: the monitor less the panels the window
// manager keeps clear, or the whole monitor where it keeps none.
screen_area work_area();
// What the window manager's frame adds on each side of the game's window.
struct frame_sizes {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const frame_sizes&) const = default;
};
// The frame the game's window gets, asked before the window is shown; none where no window
// manager answers within a moment.
frame_sizes window_frame();
// Where a window manager stated no frame when asked but draws one (weston), the frame it drew
// around the plain window once it placed it, and the part of the screen that place shows free:
// told once, a moment after the window is shown; never where the frame was stated.
struct drawn_frame {
    screen_area work;
    frame_sizes frame;
};
std::optional<drawn_frame> frame_drawn_around_window();
// The monitor full screen goes to from the window: the one under the window's centre.
screen_area window_monitor();
// Shows the window over that monitor, at its resolution and without a mode switch, and waits up
// to a second for it to get there.
void show_full_screen(const screen_area& monitor);
// Shows it as a plain window again, after full screen.
void show_as_plain_window();
// True once after the monitors or the window's size changed (a resolution changed, a laptop
// docked): a full screen then follows its monitor.
bool monitors_changed();
// Whether the full-screen key (F11) is down on the keyboard now, whichever window has the
// keyboard. Safe in the library's keyboard callback.
bool fullscreen_key_down();
