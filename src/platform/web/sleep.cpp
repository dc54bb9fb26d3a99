#include "platform/sleep.h"

#include <emscripten.h>

#include "web.h"

// The page's one thread sleeps by handing the browser its turn: the page's events (keys, the
// pointer, a hidden tab) come in meanwhile, and the library's timers run when it wakes. It
// sleeps until the first timer is due, so a tick is never late by more than the browser's own
// lateness; an event that changes the counter is seen at that wake-up at the latest.
void sleep_while_unchanged(const std::atomic<unsigned>& counter, unsigned seen) {
    keep_written_settings();
    while (counter == seen) {
        const int due_in = run_due_timers();
        if (counter != seen) break;
        emscripten_sleep(due_in);
    }
}

// Nothing sleeps apart from the one thread that is awake to call this.
void wake_sleepers(std::atomic<unsigned>&) noexcept {}
