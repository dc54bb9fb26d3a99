#include "platform/lifetime.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <winalleg.h>

#include "window_messages.h"

// The library's screen drivers, replaced by one: GDI, whose screen bitmap is plain memory (the
// shell reads the window's image in its rows and scales straight into them), with no DirectDraw
// surface to lose and no Direct3D under it (which Wine runs on OpenGL). A static link takes the
// program's own list instead of the library's.
// (What the library's BEGIN_GFX_DRIVER_LIST and END_GFX_DRIVER_LIST write.)
_DRIVER_INFO _gfx_driver_list[] = {{GFX_GDI, &gfx_gdi, TRUE}, {0, nullptr, 0}};

// The game has no settings: the library runs on its defaults and reads no allegro.cfg. A file
// named before allegro_init is only remembered, and allegro_init then reads that one instead of
// looking for allegro.cfg: NUL, the null device, holds nothing. Config data given before
// allegro_init would crash it instead, since it reloads the config by a file name that data has
// not got.
int start_library() {
    set_config_file("NUL");
    watch_window_messages();
    const int result = allegro_init();
    if (result != 0) return result;
    // The system's arrow, drawn by Windows over the window, never into the window's image.
    select_mouse_cursor(MOUSE_CURSOR_ARROW);
    // 32-bit pixels in GDI's own channel order, before any picture is made: the screen's rows
    // then go to the window as they are, where the library's order would have each pixel's
    // channels swapped on the way at every paint.
    set_gdi_color_format();
    return 0;
}
