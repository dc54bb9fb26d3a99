#include "platform/server_scaling.h"

#include <allegro.h>

// GDI has no scaling the game's pixels could rely on: the shell scales into the screen's rows.
bool start_server_scaling(int, int, const screen_area&) { return false; }

void present_scaled_rows(BITMAP*, int, int) {}

void stop_server_scaling() {}

shown_picture read_shown_picture(BITMAP*) { return {}; }
