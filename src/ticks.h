#pragma once

#include <atomic>
#include <stdexcept>

#include "platform/game_calls.h"

// Pending frame ticks (50 ms) and shot ticks (100 ms), raised by the timer thread.
extern std::atomic<int> frame_ticks;
extern std::atomic<int> shot_ticks;

// Timer callbacks: each keeps at most 2 ticks pending and drops the rest.
void count_frame_tick() noexcept;
void count_shot_tick() noexcept;

// The library refused a timer: without it the loops would wait for a tick for ever.
struct timer_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Has the library call callback every ms milliseconds; throws timer_error.
void install_tick(void (*callback)(), int ms);

// Whether a frame should run now: a frame tick is pending and the frames are not paused.
bool frame_due();
// Sleeps until a frame is due or wake_loop() is called; returns at once if one is.
void wait_for_tick();
// pause_frames, the window watch's, is in platform/game_calls.h.
// Wakes a waiting loop so that it tests its exit condition again (ESC, the close button).
void wake_loop() noexcept;
