#include <gtest/gtest.h>

#include <fstream>

#include "allegro_helpers.h"
#include "game.h"
#include "ticks.h"

namespace {

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

void play_one_game(unsigned seed) {
    game_state g = start_game(seed);
    remove_int(count_frame_tick);
    remove_int(count_shot_tick);
    for (int f = 0; f < 1200; ++f) {
        if (f % 2 == 0) shot_ticks = 1;  // a shot tick every second frame, as in real play
        game_frame(g);
        if (f % 100 == 0) {
            ASSERT_TRUE(move_pointer(play_x, (f * 7) % picture_h));
        }
    }
}

}  // namespace

// An hour of play at 20 frames a second, stepped as fast as it goes over sixty games with fire
// held. The binary is built with LeakSanitizer, which fails the run at exit on any lost picture;
// the resident size must not creep up either.
TEST(soak, an_hour_of_play_over_sixty_games_leaks_nothing) {
    ASSERT_TRUE(move_pointer(play_x, high_row));
    held_button left(1);
    play_one_game(0);
    const long after_first = resident_kib();
    for (unsigned n = 1; n < 60; ++n) play_one_game(n);
    EXPECT_LT(resident_kib() - after_first, 2048) << "resident size grew over 59 games";
}
