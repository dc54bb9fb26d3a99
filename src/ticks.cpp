#include "ticks.h"

#include <allegro.h>

#include <string>

#include "platform/sleep.h"

std::atomic<int> frame_ticks{0};
std::atomic<int> shot_ticks{0};

namespace {
// Bumped at every event a waiting loop must see; the loop sleeps on it instead of polling.
std::atomic<unsigned> wakeups{0};
std::atomic<bool> frames_paused{false};
}  // namespace

// Only the callback raises a frame_ticks, so the test and the increment need no lock.
void count_frame_tick() noexcept {
    if (frame_ticks <= 1) ++frame_ticks;
    wake_loop();
}

void count_shot_tick() noexcept {
    if (shot_ticks <= 1) ++shot_ticks;
}

void wake_loop() noexcept {
    ++wakeups;
    wake_sleepers(wakeups);
}

void wait_for_tick() {
    // Read before the test, so a tick that lands in between ends the wait at once.
    const unsigned seen = wakeups;
    if (!frame_due()) sleep_while_unchanged(wakeups, seen);
}

bool frame_due() { return frame_ticks > 0 && !frames_paused; }

void pause_frames(bool paused) noexcept {
    frames_paused = paused;
    wake_loop();
}

void install_tick(void (*callback)(), int ms) {
    if (install_int_ex(callback, MSEC_TO_TIMER(ms)) != 0)
        throw timer_error("cannot start the timer: the library refused a " + std::to_string(ms) +
                          " ms tick");
}
