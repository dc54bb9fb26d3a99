// The game's timer driver in the library: the library's install_int_ex / remove_int contract,
// with a thread that wakes only when a timer is due.

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "allegro_helpers.h"
#include "game.h"
#include "threads.h"
#include "ticks.h"
#include "wait.h"

namespace {

std::atomic<int> calls{0};
std::atomic<long> caller{0};  // the thread the callbacks run on
std::atomic<bool> inside{false};

void count_call() noexcept {
    caller = syscall(SYS_gettid);
    ++calls;
}

// Long enough that remove_int is likely to meet it running.
void slow_call() noexcept {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    ++calls;
    inside = false;
}

std::atomic<int> other_calls{0};
void count_other_call() noexcept { ++other_calls; }

// Only the test's own timers in the queue, for the life of the object.
struct game_timers_removed {
    game_timers_removed() {
        remove_int(count_frame_tick);
        remove_int(count_shot_tick);
    }
    ~game_timers_removed() {
        remove_int(count_frame_tick);
        remove_int(count_shot_tick);
        remove_int(count_call);
        remove_int(slow_call);
        remove_int(count_other_call);
    }
};

// The driver's thread, by the name it gives it.
long timer_thread() {
    for (const long t : threads_of_this_process()) {
        std::ifstream comm("/proc/self/task/" + std::to_string(t) + "/comm");
        std::string name;
        if (comm >> name && name == "timer") return t;
    }
    return 0;
}

}  // namespace

// Started from the menu, whose frame tick has a phase of its own, a game's shot tick still comes
// with every other frame tick: 20 wake-ups a second, not 30.
TEST(timer_thread, a_games_shot_ticks_share_its_frame_ticks_wake_ups) {
    game_timers_removed only_ours;
    install_tick(count_frame_tick, 50);
    frame_ticks = 0;
    ASSERT_TRUE(within([] { return frame_ticks > 0; }));
    game_state game = start_game(1);
    const long thread = timer_thread();
    ASSERT_NE(thread, 0);
    const long before = switches_of(thread);
    for (int frames = 0; frames < 20; ++frames) {
        ASSERT_TRUE(within([] { return frame_ticks > 0; }));
        --frame_ticks;
    }
    EXPECT_LT(switches_of(thread) - before, 26) << "20 frame ticks and 10 shot ticks";
}

// The library's thread wakes at least every 27.46 ms: 36 times a second with nothing due.
TEST(timer_thread, wakes_only_when_a_timer_is_due) {
    game_timers_removed only_ours;
    calls = 0;
    ASSERT_EQ(install_int_ex(count_call, MSEC_TO_TIMER(200)), 0);
    ASSERT_TRUE(within([] { return calls >= 1; }));
    const long before = switches_of(caller);
    ASSERT_TRUE(within([] { return calls >= 6; }));
    EXPECT_LT(switches_of(caller) - before, 15) << "5 calls of a 200 ms timer";
}

// Once remove_int returns, the callback is not running and is never called again: a second
// timer's calls show the thread going on without it.
TEST(timer_thread, a_removed_callback_is_neither_running_nor_called_again) {
    game_timers_removed only_ours;
    for (int round = 0; round < 20; ++round) {
        calls = 0;
        other_calls = 0;
        ASSERT_EQ(install_int_ex(slow_call, MSEC_TO_TIMER(4)), 0);
        ASSERT_EQ(install_int_ex(count_other_call, MSEC_TO_TIMER(5)), 0);
        ASSERT_TRUE(within([] { return calls >= 2; }));
        remove_int(slow_call);
        EXPECT_FALSE(inside);
        const int left = calls;
        const int others = other_calls;
        ASSERT_TRUE(within([&] { return other_calls >= others + 3; }));
        EXPECT_EQ(calls, left);
        remove_int(count_other_call);
    }
}

// Installed again, a callback keeps its one entry and takes the new speed.
TEST(timer_thread, installing_a_callback_again_changes_its_speed) {
    game_timers_removed only_ours;
    calls = 0;
    ASSERT_EQ(install_int_ex(count_call, SECS_TO_TIMER(1000)), 0);
    ASSERT_EQ(install_int_ex(count_call, MSEC_TO_TIMER(10)), 0);
    EXPECT_TRUE(within([] { return calls >= 5; }));
    remove_int(count_call);
    const int left = calls;
    ASSERT_EQ(install_int_ex(count_other_call, MSEC_TO_TIMER(5)), 0);
    const int others = other_calls;
    ASSERT_TRUE(within([&] { return other_calls >= others + 3; }));
    EXPECT_EQ(calls, left) << "one entry, removed at once";
}
