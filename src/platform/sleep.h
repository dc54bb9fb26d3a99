#pragma once

#include <atomic>

// Sleeps while `counter` holds `seen`: until wake_sleepers(counter) follows a change of it. A
// change made before the call ends it at once; so does one made while it goes to sleep.
void sleep_while_unchanged(const std::atomic<unsigned>& counter, unsigned seen);
// Wakes every thread asleep on the counter; call after changing it, from any thread.
void wake_sleepers(std::atomic<unsigned>& counter) noexcept;
