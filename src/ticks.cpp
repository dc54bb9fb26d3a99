#include "ticks.h"

#include <allegro.h>

#include <string>

std::atomic<int> counter{0};
std::atomic<int> loves{0};

namespace {
// Bumped at every event a waiting loop must see; the loop sleeps on it instead of polling.
std::atomic<unsigned> wakeups{0};
}  // namespace

// Only the callback raises a counter, so the test and the increment need no lock.
void szamlalo() noexcept {
    if (counter <= 1) ++counter;
    wake_loop();
}

void lo() noexcept {
    if (loves <= 1) ++loves;
}

void wake_loop() noexcept {
    ++wakeups;
    wakeups.notify_all();
}

void wait_for_tick() {
    // Read before the test, so a tick that lands in between ends the wait at once.
    const unsigned seen = wakeups;
    if (counter <= 0) wakeups.wait(seen);
}

void install_tick(void (*callback)(), int ms) {
    if (install_int_ex(callback, MSEC_TO_TIMER(ms)) != 0)
        throw timer_error("cannot start the timer: the library refused a " + std::to_string(ms) +
                          " ms tick");
}
