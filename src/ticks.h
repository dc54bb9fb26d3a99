#pragma once

#include <atomic>

// Pending frame ticks (50 ms) and shot ticks (100 ms), raised by the timer thread.
extern std::atomic<int> counter;
extern std::atomic<int> loves;

// Timer callbacks: each keeps at most 2 ticks pending and drops the rest.
void szamlalo() noexcept;
void lo() noexcept;

// Sleeps until a frame tick is pending or wake_loop() is called; returns at once if one is.
void wait_for_tick();
// Wakes a waiting loop so that it tests its exit condition again (ESC, the close button).
void wake_loop() noexcept;
