/*
 * Steps a ball_state through update() by hand, firing it by setting in_flight, and checks its
 * position, frame digit and drawn pixels. The pointer and back_buffer outlive each test, so a test
 * that depends on either sets it first.
 */
#include "ball.h"

#include <gtest/gtest.h>

#include "allegro_helpers.h"
#include "display/display.h"
#include "layout.h"

namespace {

double drawn_at(const ball_state& ball, int x, int y) {
    return match(pixels(back_buffer), pixels(ball.frame_picture.get()), x, y);
}

}  // namespace

// The ball waits launch_drop rows below the pointer.
constexpr int pointer_row = picture_h / 2, ball_row = pointer_row + launch_drop;

TEST(ball, a_new_ball_is_idle_beyond_the_right_edge) {
    ASSERT_TRUE(move_pointer(play_x, pointer_row));
    ball_state ball;
    EXPECT_EQ(ball.x, ball_start_x);
    EXPECT_EQ(ball.y, ball_row);
    EXPECT_FALSE(ball.in_flight);
    EXPECT_EQ(ball.frame, '1');
    EXPECT_STREQ(ball.frame_name, "Data\\magicball1.bmp");
}

TEST(ball, idle_follows_the_launch_point_and_a_fired_ball_leaves_from_its_last_position) {
    ASSERT_TRUE(move_pointer(play_x, pointer_row));
    ball_state ball;
    ball.update();
    EXPECT_EQ(ball.x, launch_x);
    EXPECT_EQ(ball.y, ball_row);
    // No idle update follows this move, so the ball must keep ball_row; a flight that still read
    // the pointer would fail here.
    ASSERT_TRUE(move_pointer(play_x, high_row));
    ball.in_flight = true;
    clear_to_color(back_buffer, makecol(0, 0, 0));
    ball.update();
    EXPECT_EQ(ball.x, launch_x + 4);
    EXPECT_EQ(ball.y, ball_row);
    EXPECT_EQ(ball.frame, '2');
    EXPECT_EQ(ball.frame_name[ball_frames.digit_index()], '2');
    EXPECT_EQ(drawn_at(ball, launch_x + 4, ball_row), 1.0);
}

TEST(ball, the_164th_update_draws_it_off_screen_and_the_165th_makes_it_idle) {
    ball_state ball;
    // The idle update brings the ball to launch_x; fired from ball_start_x it would go idle at
    // once.
    ball.update();
    ball.in_flight = true;
    for (int n = 1; n <= 163; ++n) ball.update();
    // At 4 columns an update from launch_x 145, 163 updates reach 797; the next passes the edge at
    // 801 and parks the ball, still in flight.
    EXPECT_EQ(ball.x, picture_w - 3);
    ball.update();
    EXPECT_EQ(ball.x, ball_start_x);
    EXPECT_TRUE(ball.in_flight);
    ball.update();
    EXPECT_EQ(ball.x, launch_x);
    EXPECT_FALSE(ball.in_flight);
}

TEST(ball, frames_cycle_through_eight) {
    ball_state ball;
    ball.update();
    ball.in_flight = true;
    // Nine steps take in the wrap from 8 to 1 and the step after it.
    for (char expected : {'2', '3', '4', '5', '6', '7', '8', '1', '2'}) {
        ball.update();
        EXPECT_EQ(ball.frame, expected);
        picture frame = load_picture(ball.frame_name);
        EXPECT_EQ(match(pixels(ball.frame_picture.get()), pixels(frame.get()), 0, 0), 1.0)
            << expected;
    }
}

TEST(ball, fired_before_its_first_update_it_goes_idle_undrawn) {
    ASSERT_TRUE(move_pointer(play_x, pointer_row));
    ball_state ball;
    ball.in_flight = true;
    clear_to_color(back_buffer, makecol(0, 0, 0));
    ball.update();
    EXPECT_FALSE(ball.in_flight);
    EXPECT_EQ(ball.x, launch_x);
    EXPECT_EQ(ball.frame, '1');
    // ASSERT stops at the first drawn pixel instead of reporting each one.
    for (std::uint32_t p : pixels(back_buffer).px) ASSERT_EQ(p, 0u);
}
