#include "grafika.h"

#include <jpgalleg.h>
#include <sys/prctl.h>

#include <atomic>
#include <string>

#include "ticks.h"

BITMAP* vscreen = nullptr;

namespace {

// Set from the library's input thread, read by the loops.
std::atomic<bool> close_requested{false};

void on_close_button() {
    close_requested = true;
    wake_loop();
}

// Called by the library after it has updated key[]; ESC ends a game without waiting for a tick.
void on_key(int scancode) {
    if ((scancode & 0x7f) == KEY_ESC) wake_loop();
}

// The library's input thread, started by allegro_init, wakes every millisecond to poll and
// reads its input only every 10 ms. Letting those idle wake-ups be coalesced (timer slack)
// cuts the library's idle CPU use by more than half; the slack is restored before the timer
// thread starts, so the ticks stay on time.
int start_library() {
    const int default_slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, 4'000'000L);
    const int result = allegro_init();
    prctl(PR_SET_TIMERSLACK, static_cast<long>(default_slack));
    return result;
}

// Without a display the library fails before it can say why.
std::string library_reason() {
    return allegro_error[0] ? allegro_error : "no display or system driver could be started";
}

}  // namespace

void grafika_be(int resx, int resy) {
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
    set_window_title("Magic Bats");
    set_close_button_callback(on_close_button);
    keyboard_lowlevel_callback = on_key;
}

void grafika_ki() {
    if (vscreen) destroy_bitmap(vscreen);
    vscreen = nullptr;
    allegro_exit();
}

bool window_close_requested() { return close_requested; }

void draw_masked(BITMAP* picture, int x, int y) {
    masked_blit(picture, vscreen, 0, 0, x, y, picture->w, picture->h);
}

void present() { blit(vscreen, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H); }
