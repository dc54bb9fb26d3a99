#pragma once

// The fixed layout that the game's code and the painted pictures both rely on: change a number
// here and both follow.

constexpr int picture_w = 800;
constexpr int picture_h = 600;

// The buttons are drawn at their corner; the pointer box leaves out their first column and row.
constexpr int button_w = 170;
constexpr int button_h = 30;
constexpr int button_x = 300;
constexpr int start_y = 100;
constexpr int exit_y = 150;

// The wizard stands at this column; a ball waits at the launch point, launch_drop rows below
// the pointer, so the figure must end before it.
constexpr int wizard_x = 50;
constexpr int launch_x = 145;
constexpr int launch_drop = 25;
constexpr int max_wizard_w = launch_x - wizard_x;
// A new bat starts on a row below bat_start_rows, a respawned one below bat_respawn_rows; one
// starting on the lowest row must still end inside the window.
constexpr int bat_start_rows = 540;
constexpr int bat_respawn_rows = 500;
constexpr int max_bat_h = picture_h - bat_start_rows;
// A new ball waits one pixel beyond the right edge.
constexpr int ball_start_x = picture_w + 1;

// The painted sprites.
constexpr int wizard_w = 92;
constexpr int wizard_h = 120;
constexpr int bat_w = 64;
constexpr int bat_h = 44;
constexpr int ball_side = 24;

// Per-frame pictures are at most the window; a background, loaded once, covers the window and
// stays within these.
constexpr int max_background_w = 4096;
constexpr int max_background_h = 1200;
