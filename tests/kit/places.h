#pragma once

// The places a test points at and looks at, in the picture's own coordinates, all from the
// game's layout and its picture table.

#include <string>

#include "ball.h"
#include "bat.h"
#include "game.h"
#include "layout.h"
#include "picture_table.h"

// A menu button: its pictures, plain and lit, and its place.
struct button_place {
    const char* plain;
    const char* lit;
    int y;
    static constexpr int x = button_x;
    // Where the tests point at it: its middle.
    static constexpr int middle_x = button_x + button_w / 2;
    constexpr int middle_y() const { return y + button_h / 2; }
};
inline constexpr button_place start_button{"start1.bmp", "start2.bmp", start_y};
inline constexpr button_place exit_button{"exit1.bmp", "exit2.bmp", exit_y};

// A point of the picture below and right of both buttons: neither is lit.
inline constexpr int off_buttons_x = button_x + button_w + (picture_w - button_x - button_w) / 2;
inline constexpr int off_buttons_y = exit_y + button_h + (picture_h - exit_y - button_h) / 2;

// Rows a test moves the wizard to, with room for his whole figure below each.
inline constexpr int high_row = picture_h / 3;
inline constexpr int low_row = picture_h - wizard_h - launch_drop;
// A column in the play area, right of the launch point, where the pointer stands in a game.
inline constexpr int play_x = (launch_x + picture_w) / 2;

// The file of an animation's frame (wizard_frames, bat_frames, ball_frames), from 1: "ember3.bmp".
inline std::string frame_file(animation a, int frame) {
    return std::string(a.name) + std::to_string(frame) + ".bmp";
}
