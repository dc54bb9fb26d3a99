#pragma once

#include <allegro.h>

#include "views.h"

// The check build (MAGICBATS_CHECK_PRESENT): after every present the window's image, or what
// the display server shows, must be what the back buffer gives. Elsewhere these do nothing.
#ifdef MAGICBATS_CHECK_PRESENT
void start_checking(const view& shown, bool server_scales);
void stop_checking();
void check_window_image();
void check_scaled_image(BITMAP* scaled, BITMAP* last_presented, bool server_scales);
#else
inline void start_checking(const view&, bool) {}
inline void stop_checking() {}
inline void check_window_image() {}
inline void check_scaled_image(BITMAP*, BITMAP*, bool) {}
#endif
