#pragma once

// What the game needs of the library's private structures, read in one place for every
// platform.

// Removes the 10 ms timer the library keeps to move a pointer it draws, where the platform
// draws the pointer instead (the library's mouse driver reports a hardware cursor).
void remove_library_pointer_timer();

// Whether the library shows the pointer on a screen now (show_mouse was given one).
bool library_pointer_shown();
