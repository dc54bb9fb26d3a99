#include "platform/server_scaling.h"

// The canvas would smooth a picture it scales itself: the shell scales here, into its pixels.
bool start_server_scaling(int, int, const screen_area&) { return false; }

void present_scaled_rows(BITMAP*, int, int) {}

void stop_server_scaling() {}

shown_picture read_shown_picture(BITMAP*) { return {}; }
