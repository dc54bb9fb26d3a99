#pragma once

#include "pictures.h"

// The pointer boxes leave out each button's first column and row.
bool in_start_box(int x, int y);
bool in_exit_box(int x, int y);

struct menu_state {
    picture background;
    picture start;
    picture exit;
    bool exit_chosen = false;
};

// Loads the menu's pictures, installs the frame tick and shows the pointer.
menu_state open_menu();
// One menu frame: button pictures, compose, present, Exit, then Start (which plays a game).
void menu_frame(menu_state& menu);
// The main menu; returns when Exit is clicked or the window is closed.
void run_menu();
