#pragma once

// The desktop's own pointer over the game's window, in place of the library's 16 x 16 arrow.

// Has every show_mouse(screen) show the pointer theme's arrow at the theme's size; call after
// allegro_init, before install_mouse.
void use_desktop_pointer();
