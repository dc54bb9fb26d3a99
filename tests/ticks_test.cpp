#include "ticks.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "game.h"
#include "menu.h"
#include "thrown.h"

namespace {
struct tick_case {
    int before, after;
};
// Pending ticks are capped at 2; a frame_ticks left at -1 by the menu climbs back.
const tick_case tick_cases[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 2}};
}  // namespace

TEST(ticks, each_callback_keeps_at_most_two_ticks_pending) {
    for (const tick_case& c : tick_cases) {
        frame_ticks = c.before;
        count_frame_tick();
        EXPECT_EQ(frame_ticks, c.after) << "frame_ticks from " << c.before;
        shot_ticks = c.before;
        count_shot_tick();
        EXPECT_EQ(shot_ticks, c.after) << "shot_ticks from " << c.before;
    }
    frame_ticks = 0;
    for (int n = 0; n < 10; ++n) count_frame_tick();
    EXPECT_EQ(frame_ticks, 2);
}

namespace {

void idle_timer(void*) noexcept {}

// Takes every timer slot the library has free, for the life of the object.
struct all_timer_slots_taken {
    std::vector<std::intptr_t> taken;
    all_timer_slots_taken() {
        for (std::intptr_t n = 1; n < 100; ++n) {
            if (install_param_int_ex(idle_timer, reinterpret_cast<void*>(n), SECS_TO_TIMER(1000)))
                break;
            taken.push_back(n);
        }
    }
    ~all_timer_slots_taken() {
        for (std::intptr_t n : taken) remove_param_int(idle_timer, reinterpret_cast<void*>(n));
    }
};

}  // namespace

TEST(ticks, a_timer_the_library_refuses_is_an_error_not_a_wait_for_ever) {
    // What is started, and how.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"the menu", [] { open_menu(); }}, {"a game", [] { start_game(1); }}};
    for (const auto& [what, start] : cases) {
        SCOPED_TRACE(what);
        remove_int(count_frame_tick);
        remove_int(count_shot_tick);
        all_timer_slots_taken full;
        EXPECT_EQ(thrown<timer_error>(start),
                  "cannot start the timer: the library refused a 50 ms tick");
    }
}

// While the window is iconified the ticks still count, capped, and no frame is due; restored,
// the two pending ticks are due back to back, and no more.
TEST(ticks, paused_frames_keep_at_most_two_ticks_for_the_return) {
    frame_ticks = 0;
    pause_frames(true);
    for (int n = 0; n < 10; ++n) count_frame_tick();
    EXPECT_FALSE(frame_due());
    EXPECT_EQ(frame_ticks, 2);
    pause_frames(false);
    int frames = 0;
    for (; frame_due() && frames < 10; --frame_ticks) ++frames;
    EXPECT_EQ(frames, 2);
}

// Each round the timer's tick comes from another thread just as the loop goes to sleep, after a
// varying delay. A wake lost in between would leave the loop asleep until the next tick: the
// ticking thread then waits a second for the frame, counts it lost and ticks again.
TEST(ticks, a_tick_that_comes_as_the_loop_sleeps_wakes_it) {
    constexpr int rounds = 20000;
    // Only this test's ticks, none of the library's timer.
    remove_int(count_frame_tick);
    frame_ticks = 0;
    pause_frames(false);
    std::atomic<int> asleep{0}, woken{0};
    int lost = 0;
    std::thread ticking([&] {
        for (int round = 1; round <= rounds; ++round) {
            while (asleep < round) std::this_thread::yield();
            for (std::atomic<int> spin = 0; spin < round % 50 * 20; ++spin) {
            }
            count_frame_tick();
            for (auto waited = std::chrono::steady_clock::now(); woken < round;) {
                std::this_thread::yield();
                if (std::chrono::steady_clock::now() - waited < std::chrono::seconds(1)) continue;
                ++lost;
                count_frame_tick();
                waited = std::chrono::steady_clock::now();
            }
        }
    });
    for (int round = 1; round <= rounds; ++round) {
        asleep = round;
        while (!frame_due()) wait_for_tick();
        frame_ticks = 0;
        woken = round;
    }
    ticking.join();
    EXPECT_EQ(lost, 0) << "of " << rounds << " ticks";
}
