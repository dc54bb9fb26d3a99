#include "bat.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "allegro_helpers.h"
#include "layout.h"
#include "random.h"
#include "shell.h"

namespace {

struct draws {
    int a, b, c;
};
draws first_three(unsigned seed) {
    seed_random(seed);
    const int a = random_number(), b = random_number(), c = random_number();
    seed_random(seed);
    return {a, b, c};
}

bool shows_frame(BITMAP* loaded, char frame) {
    const std::string name = std::string("Data\\denever") + frame + ".bmp";
    picture expected = load_picture(name.c_str());
    return match(pixels(loaded), pixels(expected.get()), 0, 0) == 1.0;
}

}  // namespace

TEST(bat, construction_draws_x_then_y_then_frame_and_holds_frame_one) {
    const draws r = first_three(7);
    Bat bat;
    EXPECT_EQ(bat.x, r.a % window_w + window_w);
    EXPECT_EQ(bat.y, r.b % bat_start_rows);
    EXPECT_EQ(bat.frame, r.c % bat_start_frames + '1');
    EXPECT_FALSE(bat.flying);
    EXPECT_TRUE(bat.alive);
    EXPECT_STREQ(bat.frame_name, "Data\\denever1.bmp");
    EXPECT_TRUE(shows_frame(bat.frame_picture.get(), '1'));
}

TEST(bat, a_hit_bat_respawns_parked_drawing_frame_then_y_then_x_and_keeps_its_picture) {
    Bat bat;
    bat.frame = '4';
    bat.flap();
    bat.flying = true;
    bat.x = 300;
    bat.alive = false;
    BITMAP* before = bat.frame_picture.get();
    const draws r = first_three(11);
    bat.update();
    EXPECT_EQ(bat.frame, r.a % bat_start_frames + '1');
    EXPECT_EQ(bat.y, r.b % bat_respawn_rows);
    EXPECT_EQ(bat.x, r.c % window_w + window_w);
    EXPECT_FALSE(bat.flying);
    EXPECT_TRUE(bat.alive);
    EXPECT_EQ(bat.frame_picture.get(), before);
    EXPECT_STREQ(bat.frame_name, "Data\\denever5.bmp");
}

TEST(bat, respawns_only_once_wholly_beyond_the_left_edge) {
    Bat bat;
    const float width = static_cast<float>(bat.frame_picture->w);
    bat.flying = true;
    bat.x = -width;
    bat.update();
    EXPECT_EQ(bat.x, -width - 5);
    EXPECT_TRUE(bat.flying);
    bat.update();
    EXPECT_GE(bat.x, window_w);
    EXPECT_FALSE(bat.flying);
}

TEST(bat, flap_cycles_through_nine_frames_and_loads_each) {
    Bat bat;
    bat.frame = '1';
    for (char expected : {'2', '3', '4', '5', '6', '7', '8', '9', '1', '2'}) {
        bat.flap();
        EXPECT_EQ(bat.frame, expected);
        EXPECT_EQ(bat.frame_name[12], expected);
        EXPECT_TRUE(shows_frame(bat.frame_picture.get(), expected)) << expected;
    }
}

TEST(bat, a_flying_bat_moves_five_left_and_is_drawn_a_parked_one_is_not) {
    Bat bat;
    bat.x = 400;
    bat.y = 200;
    clear_to_color(back_buffer, makecol(0, 0, 0));
    bat.update();
    EXPECT_EQ(bat.x, 400);
    EXPECT_EQ(match(pixels(back_buffer), pixels(bat.frame_picture.get()), 400, 200), 0.0);
    bat.flying = true;
    bat.update();
    EXPECT_EQ(bat.x, 395);
    EXPECT_EQ(match(pixels(back_buffer), pixels(bat.frame_picture.get()), 395, 200), 1.0);
}
