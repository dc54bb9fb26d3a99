#include "grafika.h"

#include <jpgalleg.h>

#include <atomic>
#include <string>

BITMAP* vscreen = nullptr;

namespace {

// Set from the library's input thread, read by the loops.
std::atomic<bool> close_requested{false};

void on_close_button() { close_requested = true; }

// Without a display the library fails before it can say why.
std::string library_reason() {
    return allegro_error[0] ? allegro_error : "no display or system driver could be started";
}

}  // namespace

void grafika_be(int resx, int resy) {
    if (allegro_init() != 0) throw graphics_error("cannot start the library: " + library_reason());
    if (install_keyboard() != 0) throw graphics_error("cannot use the keyboard: " + library_reason());
    if (install_mouse() < 0) throw graphics_error("cannot use the mouse: " + library_reason());
    jpgalleg_init();
    enable_hardware_cursor();
    set_color_depth(32);
    vscreen = create_bitmap(resx, resy);
    if (!vscreen) throw graphics_error("cannot make the back buffer: out of memory");
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, resx, resy, 0, 0) != 0) {
        throw graphics_error("cannot open a " + std::to_string(resx) + " x " +
                             std::to_string(resy) + " window in 32-bit colour: " +
                             library_reason());
    }
    set_window_title("Magic Bats");
    set_close_button_callback(on_close_button);
}

void grafika_ki() {
    if (vscreen) destroy_bitmap(vscreen);
    vscreen = nullptr;
    allegro_exit();
}

bool window_close_requested() { return close_requested; }

void present() { blit(vscreen, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H); }
