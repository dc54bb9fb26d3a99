#pragma once

// In-process helpers for tests that run the real library with the game's window open.

#include <allegro.h>

#include <string>

#include "wait.h"
#include "window_picture.h"
#include "x11.h"

// A block of a library bitmap as 0xRRGGBB pixels.
inline image pixels(BITMAP* b, int x0, int y0, int w, int h) {
    image out{w, h, std::vector<std::uint32_t>(w * h)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = getpixel(b, x0 + x, y0 + y);
            out.px[y * w + x] = getr32(c) << 16 | getg32(c) << 8 | getb32(c);
        }
    }
    return out;
}
inline image pixels(BITMAP* b) { return pixels(b, 0, 0, b->w, b->h); }

inline unsigned long game_window() {
    return wait_for_window("Magic Bats", static_cast<int>(patience.count()));
}

// Whether the picture reaches the window at (x, y); the library updates the window on its own
// thread, so this waits for it.
inline bool on_window(BITMAP* picture, int x, int y) {
    const image expected = pixels(picture);
    return within([&] {
        return match(capture(game_window(), x, y, expected.w, expected.h), expected, 0, 0) == 1.0;
    });
}

// Moves the real pointer over the game's window and waits until the library has seen it.
inline bool move_pointer(int x, int y) {
    xdotool("mousemove --window " + std::to_string(game_window()) + " " + std::to_string(x) + " " +
            std::to_string(y));
    return within([&] { return mouse_x == x && mouse_y == y; });
}

// Holds a real mouse button for the life of the object.
struct held_button {
    int button;
    explicit held_button(int b) : button(b) {
        xdotool("mousedown " + std::to_string(button));
        within([] { return mouse_b != 0; });
    }
    ~held_button() {
        xdotool("mouseup " + std::to_string(button));
        within([] { return mouse_b == 0; });
    }
};

// Holds ESC down for the life of the object.
struct held_escape {
    held_escape() {
        xdotool("keydown Escape");
        within([] { return key[KEY_ESC] != 0; });
    }
    ~held_escape() {
        xdotool("keyup Escape");
        within([] { return key[KEY_ESC] == 0; });
    }
};

// A press and release that both land between two frames, as a touchpad's tap: the library sees
// the button go down and up again before the game reads it.
inline void quick_click(int button) {
    xdotool("mousedown " + std::to_string(button));
    within([] { return mouse_b != 0; });
    xdotool("mouseup " + std::to_string(button));
    within([] { return mouse_b == 0; });
}

inline void quick_escape() {
    xdotool("keydown Escape");
    within([] { return key[KEY_ESC] != 0; });
    xdotool("keyup Escape");
    within([] { return key[KEY_ESC] == 0; });
}
