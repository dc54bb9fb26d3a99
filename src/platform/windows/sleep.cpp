#include "platform/sleep.h"

#include <allegro.h>
#include <winalleg.h>

#include <atomic>

// Not std::atomic's wait: the C++ library built for Windows here tests the value before it
// takes its lock, and its wake takes no lock, so a wake in between is lost and the loop sleeps
// on until the next tick. Here the sleeper tests under the lock and sleeps as it lets go of it,
// and a wake passes through the lock first: it comes before the test or after the sleep began.
namespace {
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
}  // namespace

void sleep_while_unchanged(const std::atomic<unsigned>& counter, unsigned seen) {
    AcquireSRWLockExclusive(&lock);
    while (counter == seen) SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock);
}

void wake_sleepers(std::atomic<unsigned>&) noexcept {
    AcquireSRWLockExclusive(&lock);
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&changed);
}
