#include "bat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "allegro_helpers.h"
#include "display/display.h"
#include "layout.h"
#include "picture_table.h"
#include "random.h"

namespace {

bool shows_frame(BITMAP* loaded, char frame) {
    const std::string name = std::string(stored_folder) + frame_file(bat_frames, frame - '0');
    picture expected = load_picture(name.c_str());
    return match(pixels(loaded), pixels(expected.get()), 0, 0) == 1.0;
}

// Where a bat lands, and its frame.
struct landing {
    int x, y;
    char frame;
    bool operator==(const landing&) const = default;
};
landing of(const bat_state& bat) {
    return {static_cast<int>(bat.x), static_cast<int>(bat.y), static_cast<char>(bat.frame)};
}

// The smallest and the largest of each of a bat's draws over many seeds.
struct spread {
    landing low{1 << 30, 1 << 30, '9'}, high{-1, -1, '0'};
    void add(const landing& l) {
        low = {std::min(low.x, l.x), std::min(low.y, l.y), std::min(low.frame, l.frame)};
        high = {std::max(high.x, l.x), std::max(high.y, l.y), std::max(high.frame, l.frame)};
    }
};

constexpr unsigned seeds = 3000;

}  // namespace

// Recorded with glibc's rand(), whose sequence the game draws (random.h), as the replay does:
// seed 7 draws 1045618677, 1863967299, 1272579899 and seed 11 draws 1989311423, 1130649494,
// 665249397. A new bat takes them as x, y, frame; a respawn as frame, y, x: in another order it
// would land elsewhere.
TEST(bat, a_seeded_bat_lands_where_the_recorded_draws_put_it) {
    seed_random(7);
    bat_state bat;
    EXPECT_EQ(of(bat), (landing{1077, 159, '4'}));
    EXPECT_FALSE(bat.flying);
    EXPECT_TRUE(bat.alive);
    EXPECT_EQ(bat.frame_name, std::string(stored_folder) + frame_file(bat_frames, 1));
    EXPECT_TRUE(shows_frame(bat.frame_picture.get(), '1')) << "frame 1 until the first flap";
    seed_random(11);
    bat_state other;
    EXPECT_EQ(of(other), (landing{1023, 194, '2'}));

    bat.frame = '4';
    bat.flap();
    bat.flying = true;
    bat.x = picture_w / 2;
    bat.alive = false;
    BITMAP* before = bat.frame_picture.get();
    seed_random(7);
    bat.update();
    EXPECT_EQ(of(bat), (landing{1499, 299, '6'}));
    seed_random(11);
    bat.alive = false;
    bat.update();
    EXPECT_EQ(of(bat), (landing{1397, 494, '2'}));
    EXPECT_FALSE(bat.flying);
    EXPECT_TRUE(bat.alive);
    EXPECT_EQ(bat.frame_picture.get(), before) << "a respawn keeps the picture it showed";
    EXPECT_EQ(bat.frame_name, std::string(stored_folder) + frame_file(bat_frames, 5));
}

// Over many seeds every draw stays inside its range and reaches both of its ends: parked beyond
// the right edge by at most a window's width, on a row where the whole bat shows, on one of its
// first frames, never the last two.
TEST(bat, new_and_respawned_bats_cover_their_ranges_and_never_leave_them) {
    spread fresh, again;
    bat_state bat;
    for (unsigned seed = 0; seed < seeds; ++seed) {
        seed_random(seed);
        fresh.add(of(bat_state()));
        seed_random(seed);
        bat.alive = false;
        bat.update();
        again.add(of(bat));
    }
    const char first = '1', last_start = static_cast<char>('0' + bat_start_frames);
    EXPECT_EQ(fresh.low, (landing{picture_w, 0, first}));
    EXPECT_EQ(fresh.high, (landing{2 * picture_w - 1, bat_start_rows - 1, last_start}));
    EXPECT_EQ(again.low, (landing{picture_w, 0, first}));
    EXPECT_EQ(again.high, (landing{2 * picture_w - 1, bat_respawn_rows - 1, last_start}));
    EXPECT_LT(last_start, bat_frames.last_digit() - 1);
}

TEST(bat, respawns_only_once_wholly_beyond_the_left_edge) {
    bat_state bat;
    const float width = static_cast<float>(bat.frame_picture->w);
    bat.flying = true;
    bat.x = -width;
    bat.update();
    EXPECT_EQ(bat.x, -width - 5);
    EXPECT_TRUE(bat.flying);
    bat.update();
    EXPECT_GE(bat.x, picture_w);
    EXPECT_FALSE(bat.flying);
}

TEST(bat, flap_cycles_through_every_frame_of_the_table_and_loads_each) {
    bat_state bat;
    bat.frame = '1';
    for (int step = 1; step <= bat_frames.frames + 1; ++step) {
        const char expected = static_cast<char>('1' + step % bat_frames.frames);
        bat.flap();
        EXPECT_EQ(bat.frame, expected);
        EXPECT_EQ(bat.frame_name[bat_frames.digit_index()], expected);
        EXPECT_TRUE(shows_frame(bat.frame_picture.get(), expected)) << expected;
    }
}

TEST(bat, a_flying_bat_moves_five_left_and_is_drawn_a_parked_one_is_not) {
    bat_state bat;
    constexpr int x = picture_w / 2, y = high_row;
    bat.x = x;
    bat.y = y;
    clear_to_color(back_buffer, makecol(0, 0, 0));
    bat.update();
    EXPECT_EQ(bat.x, x);
    EXPECT_EQ(match(pixels(back_buffer), pixels(bat.frame_picture.get()), x, y), 0.0);
    bat.flying = true;
    bat.update();
    EXPECT_EQ(bat.x, x - 5);
    EXPECT_EQ(match(pixels(back_buffer), pixels(bat.frame_picture.get()), x - 5, y), 1.0);
}
