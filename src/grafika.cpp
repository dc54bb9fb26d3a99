#include "grafika.h"

#include <jpgalleg.h>
#include <xalleg.h>

#include <string>

#include "input.h"
#include "platform.h"

BITMAP* vscreen = nullptr;

// The library's window icon (an XPM), and ours, painted with the pictures.
extern "C" void* allegro_icon;
extern const char* magicbats_window_icon[];
extern const unsigned long magicbats_window_icon_argb[], magicbats_window_icon_argb_size;

namespace {

// Without a display the library fails before it can say why.
std::string library_reason() {
    return allegro_error[0] ? allegro_error : "no display or system driver could be started";
}

}  // namespace

void grafika_be(int resx, int resy) {
    const ignored_signals ignored = save_ignored_signals();
    // Our icon and window class, set before the library makes its window, so that a desktop
    // matches the window to its launcher.
    allegro_icon = magicbats_window_icon;
    xwin_set_window_name("magicbats", "magicbats");
    if (start_library() != 0) throw graphics_error("cannot start the library: " + library_reason());
    if (install_keyboard() != 0)
        throw graphics_error("cannot use the keyboard: " + library_reason());
    if (install_mouse() < 0) throw graphics_error("cannot use the mouse: " + library_reason());
    jpgalleg_init();
    enable_hardware_cursor();
    set_color_depth(32);
    vscreen = create_bitmap(resx, resy);
    if (!vscreen) throw graphics_error("cannot make the back buffer: out of memory");
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, resx, resy, 0, 0) != 0) {
        throw graphics_error("cannot open a " + std::to_string(resx) + " x " +
                             std::to_string(resy) +
                             " window in 32-bit colour: " + library_reason());
    }
    protect_window_memory();
    set_window_icon_property(magicbats_window_icon_argb, magicbats_window_icon_argb_size);
    install_x_error_handlers();
    start_window_watch();
    set_window_title("Magic Bats");
    install_input_callbacks();
    install_quit_signals(ignored);
}

void grafika_ki() {
    stop_window_watch();
    if (vscreen) destroy_bitmap(vscreen);
    vscreen = nullptr;
    allegro_exit();
}

void draw_masked(BITMAP* picture, int x, int y) {
    masked_blit(picture, vscreen, 0, 0, x, y, picture->w, picture->h);
}

void present() { blit(vscreen, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H); }
