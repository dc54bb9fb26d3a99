#pragma once

#include <allegro.h>

// What the web platform's files share: the library's drivers for the page, and the calls
// between them.

extern "C" SYSTEM_DRIVER system_web;
extern GFX_DRIVER gfx_web;
extern KEYBOARD_DRIVER keyboard_web;
extern MOUSE_DRIVER mouse_web;
extern TIMER_DRIVER timer_web;

// The canvas the screen is shown on, as a CSS selector for the page's events.
constexpr const char* canvas_selector = "#screen";

// Runs every timer of the library's queue that is due by now; returns the milliseconds until
// the next one is (at least 1).
int run_due_timers();

// Puts the screen's rows written since the last put onto the canvas.
void put_written_rows();
// Marks rows [first, end) of the screen as written straight into its memory.
void mark_rows_written(int first, int end);

// A press and release of F11 handed to the library, as if the player had pressed it: the page's
// full-screen button, and the browser leaving or refusing full screen, switch the game so.
void press_fullscreen_key();
// Whether the player holds F11 down now.
bool fullscreen_key_held();

// Tells the page's storage that the game may have written its settings file.
void settings_may_have_changed();
// Copies a settings file the game wrote into the page's storage, when it did.
void keep_written_settings();
