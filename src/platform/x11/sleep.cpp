#include "platform/sleep.h"

#include <atomic>

// On Linux std::atomic waits on the counter itself, with a futex: a change made as the sleeper
// goes to sleep makes the kernel refuse the sleep.
void sleep_while_unchanged(const std::atomic<unsigned>& counter, unsigned seen) {
    counter.wait(seen);
}

void wake_sleepers(std::atomic<unsigned>& counter) noexcept { counter.notify_all(); }
