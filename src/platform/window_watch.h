#pragma once

// The watch over the game's window: lost, or minimised.

// Ends the program at once, with one line on stderr and status 1, when the connection to the
// display is lost or another program destroys the game's window. Call once the window is open.
void install_lost_display_handlers();

// Watches the game's window and pauses the frames (pause_frames) while it is minimised and cannot
// be seen. Call once the window is open.
void start_window_watch();
// Ends the watch; safe when none runs.
void stop_window_watch();
