#pragma once

// The game's window as a player sees it, read and pointed at in the picture's own coordinates
// when the picture is scaled on a larger window or a full screen: each picture pixel read at the
// middle of the window pixels that show it, where it shows unchanged. Every check waits
// (wait.h) for what it looks for.

#include <gtest/gtest.h>

#include <string>

#include "image.h"
#include "layout.h"
#include "places.h"
#include "x11.h"

// Where the picture_w x picture_h picture lies on a window: its corner and its size.
struct shown_at {
    int x = 0, y = 0, w = picture_w, h = picture_h;
    // The window column and row in the middle of the span that shows picture pixel (px, py).
    int column(int px) const { return x + middle(px, w, picture_w); }
    int row(int py) const { return y + middle(py, h, picture_h); }
    // The game shows window column c as picture column c * picture / size, rounded down: so
    // pixel p spans the columns from p * size / picture up to (p + 1) * size / picture, each
    // rounded up. At 1.2 times, the middle of p's unrounded span can fall on p - 1.
    static int middle(int p, int size, int picture) {
        const int first = (p * size + picture - 1) / picture;
        const int end = ((p + 1) * size + picture - 1) / picture;
        return (first + end - 1) / 2;
    }
};
inline constexpr shown_at unscaled_window{};

// The largest 4:3 place in a window of this size, centred: where the player expects the picture.
shown_at largest_place(int w, int h);

// Whether the window comes to this place and size, or to this size wherever it is.
bool placed(unsigned long window, const placement& where);
bool sized(unsigned long window, int w, int h);

// The picture's pixels as the window shows them: each read at the middle of its span.
image picture_on(unsigned long window, const shown_at& s, int x, int y, int w, int h);

// Whether the window shows the build's picture file with its corner at picture pixel (x, y).
bool shows(unsigned long window, const std::string& file, int x, int y,
           const shown_at& s = unscaled_window);
bool shows_plain(unsigned long window, const button_place& b, const shown_at& s = unscaled_window);
bool shows_lit(unsigned long window, const button_place& b, const shown_at& s = unscaled_window);

// Whether any frame of the wizard stands whole at his column and the given row of a shot.
bool wizard_in(const image& shot, int row);
bool wizard_at(unsigned long window, int row, const shown_at& s = unscaled_window);
// A ball whole anywhere along its row, right of the launch point.
bool ball_in_flight(unsigned long window, int row, const shown_at& s = unscaled_window);

// The same three checks at this moment, without waiting, for a test that waits its own way.
bool showing(unsigned long window, const std::string& file, int x, int y,
             const shown_at& s = unscaled_window);
bool wizard_showing(unsigned long window, int row, const shown_at& s = unscaled_window);
bool ball_showing(unsigned long window, int row, const shown_at& s = unscaled_window);

// The menu as the game composes it: neither button lit, or the one given lit.
image menu_picture(const button_place* lit = nullptr);
// How many window pixels differ from a picture scaled into its place, black bars around it:
// inside the place each shows the picture pixel it lies in, unchanged, or a blend of the two or
// four it spans (the filter between whole scales, and below the picture's size).
int pixels_off_the_scaled(unsigned long window, const shown_at& s, const image& picture);
// The same for the menu with neither button lit.
int pixels_off_the_scaled_menu(unsigned long window, const shown_at& s);

// Moves the real pointer over picture pixel (x, y); a click there as a touchpad taps it.
void point(unsigned long window, int x, int y, const shown_at& s = unscaled_window);
void click(unsigned long window, int x, int y, const shown_at& s = unscaled_window);
void click(unsigned long window, const button_place& b, const shown_at& s = unscaled_window);

// The game's window once its menu is on it, the pointer off the buttons; 0 if it never shows.
unsigned long menu_window(const shown_at& s = unscaled_window);
// Under a window manager a window is found before it is mapped: this waits for it shown first.
unsigned long shown_menu_window();
// Clicks Start and waits for the wizard at the pointer's row.
bool start_a_game(unsigned long window, const shown_at& s = unscaled_window);
// The window of a freshly started game once its menu shows, and with a game started on it if
// asked; 0 if either never shows.
unsigned long menu_or_game(bool in_game);
// Runs a case in the menu, then in a game: run(in_game), traced as the one or the other.
template <typename F>
void in_menu_and_in_game(F run) {
    for (bool in_game : {false, true}) {
        SCOPED_TRACE(in_game ? "in a game" : "in the menu");
        run(in_game);
    }
}
// Whether no pixel of the window is the mask colour (every sprite drawn masked).
bool no_mask_colour(unsigned long window);
