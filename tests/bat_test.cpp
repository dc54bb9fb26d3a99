#include <gtest/gtest.h>

#include <cstdlib>

#include "allegro_helpers.h"
#include "denever.h"
#include "grafika.h"
#include "layout.h"

namespace {

struct draws {
    int a, b, c;
};
draws first_three(unsigned seed) {
    std::srand(seed);
    const int a = std::rand(), b = std::rand(), c = std::rand();
    std::srand(seed);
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
    Denever bat;
    EXPECT_EQ(bat.x, r.a % window_w + window_w);
    EXPECT_EQ(bat.y, r.b % bat_start_rows);
    EXPECT_EQ(bat.allapot, r.c % 7 + '1');
    EXPECT_EQ(bat.vane, 0);
    EXPECT_EQ(bat.elet, 1);
    EXPECT_STREQ(bat.denever, "Data\\denever1.bmp");
    EXPECT_TRUE(shows_frame(bat.kdenever.get(), '1'));
}

TEST(bat, a_hit_bat_respawns_parked_drawing_frame_then_y_then_x_and_keeps_its_picture) {
    Denever bat;
    bat.allapot = '4';
    bat.loadol();
    bat.vane = 1;
    bat.x = 300;
    bat.elet = 0;
    BITMAP* before = bat.kdenever.get();
    const draws r = first_three(11);
    bat.frissit();
    EXPECT_EQ(bat.allapot, r.a % 7 + '1');
    EXPECT_EQ(bat.y, r.b % bat_respawn_rows);
    EXPECT_EQ(bat.x, r.c % window_w + window_w);
    EXPECT_EQ(bat.vane, 0);
    EXPECT_EQ(bat.elet, 1);
    EXPECT_EQ(bat.kdenever.get(), before);
    EXPECT_STREQ(bat.denever, "Data\\denever5.bmp");
}

TEST(bat, respawns_only_once_wholly_beyond_the_left_edge) {
    Denever bat;
    const float width = static_cast<float>(bat.kdenever->w);
    bat.vane = 1;
    bat.x = -width;
    bat.frissit();
    EXPECT_EQ(bat.x, -width - 5);
    EXPECT_EQ(bat.vane, 1);
    bat.frissit();
    EXPECT_GE(bat.x, window_w);
    EXPECT_EQ(bat.vane, 0);
}

TEST(bat, loadol_cycles_through_nine_frames_and_loads_each) {
    Denever bat;
    bat.allapot = '1';
    for (char expected : {'2', '3', '4', '5', '6', '7', '8', '9', '1', '2'}) {
        bat.loadol();
        EXPECT_EQ(bat.allapot, expected);
        EXPECT_EQ(bat.denever[12], expected);
        EXPECT_TRUE(shows_frame(bat.kdenever.get(), expected)) << expected;
    }
}

TEST(bat, a_flying_bat_moves_five_left_and_is_drawn_a_parked_one_is_not) {
    Denever bat;
    bat.x = 400;
    bat.y = 200;
    clear_to_color(vscreen, makecol(0, 0, 0));
    bat.frissit();
    EXPECT_EQ(bat.x, 400);
    EXPECT_EQ(match(pixels(vscreen), pixels(bat.kdenever.get()), 400, 200), 0.0);
    bat.vane = 1;
    bat.frissit();
    EXPECT_EQ(bat.x, 395);
    EXPECT_EQ(match(pixels(vscreen), pixels(bat.kdenever.get()), 395, 200), 1.0);
}
