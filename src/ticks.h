#pragma once

#include <atomic>

// Pending frame ticks (50 ms) and shot ticks (100 ms), raised by the timer thread.
extern std::atomic<int> counter;
extern std::atomic<int> loves;

// Timer callbacks: each keeps at most 2 ticks pending and drops the rest.
void szamlalo();
void lo();

// Gives the processor back while no frame tick is pending.
void wait_for_tick();
