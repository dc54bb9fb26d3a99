#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "web.h"

// The library's timer driver for a web page: no thread counts the time; the game's waits run
// the library's queue of timers (run_due_timers) and sleep until its first is due.

namespace {

// The browser's clock when the queue last heard of the time, and the part of a timer unit left
// over since then.
double told_at = 0;

// A page that slept long (a hidden tab, a suspended laptop) catches up at most this much: the
// game's ticks keep no more than two pending anyway.
constexpr double longest_catch_up_ms = 5000;

int start() {
    told_at = emscripten_get_now();
    return 0;
}

void stop() {}

// The wait a library call asks for (rest), with the timers kept running: the page cannot sleep
// inside a call the library makes through its driver table, so it waits in place.
void rest_here(unsigned int ms, void (*callback)()) {
    const double until = emscripten_get_now() + ms;
    while (emscripten_get_now() < until) {
        run_due_timers();
        if (callback) callback();
    }
}

// The units until the queue's first timer is due. The library's answer (answer) is capped at
// 0x8000 units, 27 ms, for a thread that polls: a page that slept only that long would wake
// twice for each 50 ms frame, and each wake-up is a return to the browser and back.
long next_timer_due(long answer) {
    long next = 0;
    for (int n = 0; n < MAX_TIMERS; ++n) {
        const TIMER_QUEUE& timer = _timer_queue[n];
        if ((timer.proc || timer.param_proc) && timer.speed > 0 && timer.counter > 0 &&
            (!next || timer.counter < next))
            next = timer.counter;
    }
    return next ? next : answer;
}

}  // namespace

int run_due_timers() {
    const double now = emscripten_get_now();
    const double elapsed = std::min(now - told_at, longest_catch_up_ms);
    const long units = static_cast<long>(elapsed * TIMERS_PER_SECOND / 1000);
    told_at = now - (elapsed - units * 1000.0 / TIMERS_PER_SECOND);
    const long next = next_timer_due(_handle_timer_tick(static_cast<int>(units)));
    return std::max(1, static_cast<int>(std::ceil(next * 1000.0 / TIMERS_PER_SECOND)));
}

TIMER_DRIVER timer_web = {
    AL_ID('W', 'E', 'B', ' '),
    empty_string,
    empty_string,
    "Browser clock",
    start,
    stop,
    nullptr,  // install_int: the library's own queue
    nullptr,  // remove_int
    nullptr,  // install_param_int
    nullptr,  // remove_param_int
    nullptr,  // can_simulate_retrace
    nullptr,  // simulate_retrace
    rest_here,
};
