#include <gtest/gtest.h>

#include "allegro_helpers.h"
#include "grafika.h"
#include "layout.h"
#include "lovedek.h"

namespace {

double drawn_at(const Lovedek& ball, int x, int y) {
    return match(pixels(vscreen), pixels(ball.kmball.get()), x, y);
}

}  // namespace

TEST(ball, a_new_ball_is_idle_beyond_the_right_edge) {
    ASSERT_TRUE(move_pointer(200, 300));
    Lovedek ball;
    EXPECT_EQ(ball.x, ball_start_x);
    EXPECT_EQ(ball.y, 325);
    EXPECT_EQ(ball.vane, 0);
    EXPECT_EQ(ball.allapot, '1');
    EXPECT_STREQ(ball.magicball, "Data\\magicball1.bmp");
}

TEST(ball, idle_follows_the_launch_point_and_a_fired_ball_leaves_from_its_last_position) {
    ASSERT_TRUE(move_pointer(200, 300));
    Lovedek ball;
    ball.frissit();
    EXPECT_EQ(ball.x, launch_x);
    EXPECT_EQ(ball.y, 325);
    ASSERT_TRUE(move_pointer(200, 100));
    ball.vane = 1;
    clear_to_color(vscreen, makecol(0, 0, 0));
    ball.frissit();
    EXPECT_EQ(ball.x, launch_x + 4);
    EXPECT_EQ(ball.y, 325);
    EXPECT_EQ(ball.allapot, '2');
    EXPECT_EQ(ball.magicball[14], '2');
    EXPECT_EQ(drawn_at(ball, launch_x + 4, 325), 1.0);
}

TEST(ball, the_164th_update_draws_it_off_screen_and_the_165th_makes_it_idle) {
    Lovedek ball;
    ball.frissit();
    ball.vane = 1;
    for (int n = 1; n <= 163; ++n) ball.frissit();
    EXPECT_EQ(ball.x, window_w - 3);
    ball.frissit();
    EXPECT_EQ(ball.x, ball_start_x);
    EXPECT_EQ(ball.vane, 1);
    ball.frissit();
    EXPECT_EQ(ball.x, launch_x);
    EXPECT_EQ(ball.vane, 0);
}

TEST(ball, frames_cycle_through_eight) {
    Lovedek ball;
    ball.frissit();
    ball.vane = 1;
    for (char expected : {'2', '3', '4', '5', '6', '7', '8', '1', '2'}) {
        ball.frissit();
        EXPECT_EQ(ball.allapot, expected);
        picture frame = load_picture(ball.magicball);
        EXPECT_EQ(match(pixels(ball.kmball.get()), pixels(frame.get()), 0, 0), 1.0) << expected;
    }
}

TEST(ball, fired_before_its_first_update_it_goes_idle_undrawn) {
    ASSERT_TRUE(move_pointer(200, 300));
    Lovedek ball;
    ball.vane = 1;
    clear_to_color(vscreen, makecol(0, 0, 0));
    ball.frissit();
    EXPECT_EQ(ball.vane, 0);
    EXPECT_EQ(ball.x, launch_x);
    EXPECT_EQ(ball.allapot, '1');
    for (std::uint32_t p : pixels(vscreen).px) ASSERT_EQ(p, 0u);
}
