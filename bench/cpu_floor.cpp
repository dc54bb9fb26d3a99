// The floor for the game's CPU use: the library's plain window with no lever of ours. It starts
// the library as any game on it would (plain allegro_init), opens the 800 x 600 window, shows
// the pointer, and at every 50 ms tick copies one full-window picture to it, sleeping in
// between. scripts/measure-cpu.sh runs it beside the game.

#include <allegro.h>

#include <atomic>
#include <cstdio>

#include "layout.h"

namespace {

std::atomic<unsigned> ticks{0};

void tick() noexcept {
    ++ticks;
    ticks.notify_all();
}

}  // namespace

int main() {
    if (allegro_init() != 0) return 1;
    install_keyboard();
    install_mouse();
    install_timer();
    enable_hardware_cursor();
    set_color_depth(32);
    BITMAP* frame = create_bitmap(picture_w, picture_h);
    if (!frame || set_gfx_mode(GFX_AUTODETECT_WINDOWED, picture_w, picture_h, 0, 0) != 0) return 1;
    set_window_title("CPU floor");
    show_mouse(screen);
    clear_to_color(frame, makecol(20, 20, 60));
    if (install_int_ex(tick, MSEC_TO_TIMER(50)) != 0) {
        std::fprintf(stderr, "cpu_floor: error: cannot start the timer\n");
        return 1;
    }
    for (unsigned seen = 0;; seen = ticks) {
        ticks.wait(seen);
        blit(frame, screen, 0, 0, 0, 0, picture_w, picture_h);
    }
}
END_OF_MAIN()
