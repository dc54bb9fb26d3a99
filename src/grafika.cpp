#include "grafika.h"

#include <jpgalleg.h>
#include <xalleg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The rows [first, end) where the back buffer differs from the window's own image.
struct row_band {
    int first = 0;
    int end = 0;
};

bool row_differs(int y, int bytes) {
    return std::memcmp(vscreen->line[y], screen->line[y], bytes) != 0;
}

// The window's image holds the last frame presented, in the back buffer's own 32-bit format.
row_band changed_rows(int w, int h) {
    const int bytes = w * static_cast<int>(sizeof(std::uint32_t));
    row_band band{0, h};
    while (band.first < h && !row_differs(band.first, bytes)) ++band.first;
    if (band.first == h) return {h, h};
    while (band.end > band.first && !row_differs(band.end - 1, bytes)) --band.end;
    return band;
}

// The 1x window: only the band of rows that changed is copied, and nothing for an unchanged
// frame; the window's image ends up holding the whole back buffer either way.
void present_window() {
    const int w = std::min(SCREEN_W, vscreen->w), h = std::min(SCREEN_H, vscreen->h);
    const row_band band = bitmap_color_depth(screen) == 32 ? changed_rows(w, h) : row_band{0, h};
    if (band.first == band.end) return;
    blit(vscreen, screen, 0, band.first, 0, band.first, w, band.end - band.first);
    send_window_requests();
}

#ifdef MAGICBATS_CHECK_PRESENT
// The check build: after every present the window's image must equal the back buffer.
void check_window_image() {
    const int w = std::min(SCREEN_W, vscreen->w), h = std::min(SCREEN_H, vscreen->h);
    for (int y = 0; y < h; ++y) {
        if (!row_differs(y, w * static_cast<int>(sizeof(std::uint32_t)))) continue;
        std::fprintf(stderr, "present: the window's row %d differs from the back buffer\n", y);
        std::abort();
    }
}
#endif

void say_present_path() {
#ifndef NDEBUG
    std::fprintf(stderr, "present: %s\n",
                 window_uses_shared_memory()
                     ? "window image shared with the X server (MIT-SHM)"
                     : "window image sent down the X connection (no MIT-SHM)");
#endif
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
    say_present_path();
    set_window_title("Magic Bats");
    install_input_callbacks();
    install_quit_signals(ignored);
    send_window_requests();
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

void present() {
    present_window();
#ifdef MAGICBATS_CHECK_PRESENT
    check_window_image();
#endif
}
