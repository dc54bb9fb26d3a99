// The floor for the game's CPU use: a program of the same shape that does nothing else. It
// starts the library as the game does, opens the 800 x 600 window, and at every 50 ms tick
// copies one full-window picture to it, sleeping in between. scripts/measure-cpu.sh runs it
// beside the game.

#include <allegro.h>
#include <sys/prctl.h>

#include <atomic>

#include "grafika.h"

namespace {

std::atomic<unsigned> ticks{0};

void tick() noexcept {
    ++ticks;
    ticks.notify_all();
}

}  // namespace

int main() {
    // The same timer slack around the library's start as the game's shell uses.
    const int default_slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, input_thread_slack_ns);
    set_config_file("/dev/null");
    if (allegro_init() != 0) return 1;
    prctl(PR_SET_TIMERSLACK, static_cast<long>(default_slack));
    install_keyboard();
    install_mouse();
    set_color_depth(32);
    BITMAP* frame = create_bitmap(800, 600);
    if (!frame || set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) return 1;
    set_window_title("CPU floor");
    clear_to_color(frame, makecol(20, 20, 60));
    install_int_ex(tick, MSEC_TO_TIMER(50));
    for (unsigned seen = 0;; seen = ticks) {
        ticks.wait(seen);
        blit(frame, screen, 0, 0, 0, 0, 800, 600);
    }
}
END_OF_MAIN()
