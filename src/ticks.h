#pragma once

#include <atomic>
#include <stdexcept>

// Pending frame ticks (50 ms) and shot ticks (100 ms), raised by the timer thread.
extern std::atomic<int> counter;
extern std::atomic<int> loves;

// Timer callbacks: each keeps at most 2 ticks pending and drops the rest.
void szamlalo() noexcept;
void lo() noexcept;

// The library refused a timer: without it the loops would wait for a tick for ever.
struct timer_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Has the library call callback every ms milliseconds; throws timer_error.
void install_tick(void (*callback)(), int ms);

// Sleeps until a frame tick is pending or wake_loop() is called; returns at once if one is.
void wait_for_tick();
// Wakes a waiting loop so that it tests its exit condition again (ESC, the close button).
void wake_loop() noexcept;
