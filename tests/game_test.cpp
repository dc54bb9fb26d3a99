/*
 * Drives the real game inside the test process, with its window open and real pointer, button and
 * key input. The fixture starts a game and then removes both timer callbacks, so the tick counters
 * change only when a test writes them or the game uses them up. Each test steps the game by a
 * frame, a turn or the whole loop, then reads its state, the back buffer or the window. The
 * game_start tests start their own games, because they look at what start_game does with its seed
 * and with earlier presses and ticks.
 */
#include "game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "allegro_helpers.h"
#include "display/display.h"
#include "input.h"
#include "temp_folder.h"
#include "thrown.h"
#include "ticks.h"

namespace fs = std::filesystem;

namespace {

// A started game whose ticks the test hands out itself, one frame at a time.
class game : public ::testing::Test {
  protected:
    game_state g;
    void SetUp() override {
        // The pointer is placed before the start, so that the first frame already finds the
        // wizard's row at high_row.
        ASSERT_TRUE(move_pointer(play_x, high_row));
        g = start_game(42);
        remove_int(count_frame_tick);
        remove_int(count_shot_tick);
        // Cleared after the timer is removed: in the other order a tick could still arrive in
        // between and stay pending.
        shot_ticks = 0;
    }
    void shot_frame() {
        // Set rather than incremented, so one shot tick is pending whatever was left over.
        shot_ticks = 1;
        game_frame(g);
    }
    int flying_balls() const {
        int n = 0;
        for (const ball_state& b : g.balls) n += b.in_flight;
        return n;
    }
    // At play_x the ball is clear of the launch point and short of the right edge, so the next
    // frame moves it on instead of making it idle.
    void keep_in_flight(int n) {
        g.balls[n].in_flight = true;
        g.balls[n].x = play_x;
    }
};

double figure_at(const game_state& g, int row) {
    return match(pixels(back_buffer), pixels(g.wizard.frame_picture.get()), wizard_x, row);
}

}  // namespace

TEST_F(game, the_first_frame_already_shows_the_second_wizard_frame) {
    game_frame(g);
    EXPECT_EQ(g.wizard.frame, '2');
    EXPECT_STREQ(g.wizard.frame_name, "Data\\ember2.bmp");
    picture second = load_picture("Data\\ember2.bmp");
    EXPECT_EQ(match(pixels(back_buffer), pixels(second.get()), wizard_x, high_row), 1.0);
    EXPECT_TRUE(on_window(second.get(), wizard_x, high_row));
}

TEST_F(game, the_wizard_follows_the_pointer_but_keeps_his_feet_on_screen) {
    // The height is taken once although the frame changes in the loop below, so the test relies on
    // equally tall frames.
    const int lowest = picture_h - g.wizard.frame_picture->h;
    const struct {
        int pointer, row;
    } cases[] = {
        {0, 0}, {100, 100}, {lowest - 1, lowest - 1}, {lowest, lowest}, {picture_h - 1, lowest}};
    for (const auto& c : cases) {
        ASSERT_TRUE(move_pointer(play_x, c.pointer));
        game_frame(g);
        EXPECT_EQ(figure_at(g, c.row), 1.0) << "pointer row " << c.pointer;
    }
}

TEST_F(game, the_background_scrolls_two_pixels_and_wraps_after_its_width) {
    const int width = g.background->w;
    const image background = pixels(g.background.get());
    const struct {
        float before, after;
    } cases[] = {{0, 2}, {100, 102}, {width - 2.0f, float(width)}, {float(width), 0}};
    // The position may equal the width before it returns to 0: width - 2 goes to width, and width
    // goes to 0. Both look the same, because source columns are taken modulo the width.
    for (const auto& c : cases) {
        g.scroll_x = c.before;
        game_frame(g);
        ASSERT_EQ(g.scroll_x, c.after);
        // Right of the wizard nothing else is drawn yet: every column is the shifted picture.
        const int shift = static_cast<int>(c.after);
        int wrong = 0;
        for (int y = 0; y < picture_h; ++y) {
            for (int x = wizard_x + max_wizard_w; x < picture_w; ++x) {
                const int c2 = getpixel(back_buffer, x, y);
                const std::uint32_t p = getr32(c2) << 16 | getg32(c2) << 8 | getb32(c2);
                wrong += p != background.at((x + shift) % width, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "scroll_x from " << c.before;
    }
}

TEST_F(game, a_background_with_mask_pixels_keeps_its_masked_copy) {
    EXPECT_FALSE(g.background_masked) << "the painted background has no mask-coloured pixel";
    constexpr int x = picture_w / 2, y = picture_h / 2;
    putpixel(g.background.get(), x, y, bitmap_mask_color(g.background.get()));
    // The flag was settled before the pixel was painted, so the test works it out again.
    g.background_masked = has_mask_colour(g.background.get());
    ASSERT_TRUE(g.background_masked);
    const int old_pixel = makecol(1, 2, 3);
    clear_to_color(back_buffer, old_pixel);
    game_frame(g);  // scrolled 2 pixels: source column x lands on column x - 2
    EXPECT_EQ(getpixel(back_buffer, x - 2, y), old_pixel);
    // The neighbouring pixel proves that the background was drawn, so the old pixel above survived
    // because of the mask.
    EXPECT_NE(getpixel(back_buffer, x - 1, y), old_pixel);
}

TEST_F(game, hit_test_edges) {
    ball_state& ball = g.balls[0];
    bat_state& bat = g.bats[0];
    const float bw = ball.frame_picture->w, bh = ball.frame_picture->h, dw = bat.frame_picture->w,
                dh = bat.frame_picture->h;
    // A bat in the middle of the play area; a ball's right edge in the bat's first columns.
    constexpr float x = picture_w / 2, y = high_row, over = x + ball_side;
    bat.x = x;
    bat.y = y;
    const float inside_y = y + (dh - bh) / 2;
    // The table fixes the bounds. Horizontally the ball's right edge hits from x to x + dw, both
    // ends included. Vertically its top must lie strictly between y and y + dh - bh, so touching
    // edges do not hit.
    const struct {
        const char* what;
        float right, y;
        bool in_flight;
        bool hit;
    } cases[] = {
        {"right edge on the bat's left edge", x, inside_y, true, true},
        {"right edge one short", x - 1, inside_y, true, false},
        {"right edge on the bat's right edge", x + dw, inside_y, true, true},
        {"right edge one beyond", x + dw + 1, inside_y, true, false},
        {"top on the bat's top", over, y, true, false},
        {"top one below the bat's top", over, y + 1, true, true},
        {"bottom on the bat's bottom", over, y + dh - bh, true, false},
        {"bottom one above the bat's bottom", over, y + dh - bh - 1, true, true},
        {"idle ball", over, inside_y, false, false},
    };
    for (const auto& c : cases) {
        ball.x = c.right - bw;
        ball.y = c.y;
        ball.in_flight = c.in_flight;
        EXPECT_EQ(ball_hits_bat(ball, bat), c.hit) << c.what;
    }
}

TEST_F(game, a_ball_stops_at_its_first_bat_and_one_bat_absorbs_several_balls) {
    const float bw = g.balls[0].frame_picture->w;
    constexpr float x = picture_w / 2, y = high_row;
    // Both bats stand in the same place, so each ball overlaps both. Bat 0 must stay there until
    // both balls have been tested: respawned after the first, it would leave the second ball to
    // bat 1.
    for (int m : {0, 1}) {
        g.bats[m].x = x;
        g.bats[m].y = y;
    }
    for (int n : {0, 1}) {
        g.balls[n].in_flight = true;
        g.balls[n].x = x + ball_side - bw;
        g.balls[n].y = y + (bat_h - ball_side) / 2;
    }
    game_frame(g);
    EXPECT_FALSE(g.balls[0].in_flight);
    EXPECT_FALSE(g.balls[1].in_flight);
    EXPECT_EQ(g.balls[0].x, launch_x);  // back at the launch point in the same frame
    EXPECT_GE(g.bats[0].x, picture_w);  // respawned, parked
    EXPECT_FALSE(g.bats[0].flying);
    EXPECT_EQ(g.bats[1].x, x);  // never hit
}

TEST_F(game, holding_fire_sends_one_ball_per_shot_tick_from_the_lowest_idle_index) {
    held_button left(1);
    // Fired on the first frame, ball 0 is still beyond the edge, so its update makes it idle.
    shot_frame();
    EXPECT_EQ(flying_balls(), 0);
    EXPECT_EQ(g.balls[0].x, launch_x);
    shot_frame();
    EXPECT_TRUE(g.balls[0].in_flight);
    // A ball moves 4 pixels in the very frame that fires it.
    EXPECT_EQ(g.balls[0].x, launch_x + 4);
    EXPECT_EQ(flying_balls(), 1);
    EXPECT_EQ(shot_ticks, 0);
    game_frame(g);  // no shot tick pending: no shot
    EXPECT_EQ(flying_balls(), 1);
    // With balls 0, 1 and 2 in flight, the next shot has to take index 3.
    keep_in_flight(1);
    keep_in_flight(2);
    shot_frame();
    EXPECT_TRUE(g.balls[3].in_flight);
    EXPECT_EQ(flying_balls(), 4);
}

TEST_F(game, any_mouse_button_fires) {
    // Brings the balls to the launch point first; a ball fired from its starting place would turn
    // idle in the same frame and not be counted.
    game_frame(g);
    for (int button : {1, 2, 3}) {
        SCOPED_TRACE(button);
        // Frees the ball fired by the previous button, so a count of 1 belongs to this one.
        for (ball_state& b : g.balls) b.in_flight = false;
        held_button held(button);
        shot_frame();
        EXPECT_EQ(flying_balls(), 1);
    }
}

TEST_F(game, a_press_with_every_ball_in_flight_does_nothing) {
    for (int n = 0; n < ball_count; ++n) keep_in_flight(n);
    held_button left(1);
    shot_frame();
    EXPECT_EQ(flying_balls(), ball_count);
    for (const ball_state& b : g.balls) EXPECT_EQ(b.x, play_x + 4);
}

TEST_F(game, a_shot_tick_advances_every_bat_and_sets_it_flying) {
    std::vector<int> frames;
    for (const bat_state& bat : g.bats) frames.push_back(bat.frame);
    game_frame(g);
    for (const bat_state& bat : g.bats) EXPECT_FALSE(bat.flying);
    shot_frame();
    for (int m = 0; m < bat_count; ++m) {
        EXPECT_TRUE(g.bats[m].flying);
        // Frames are digit characters that run from '1' to '9': '8' becomes '9', and '9' goes back
        // to '1'.
        EXPECT_EQ(g.bats[m].frame, frames[m] > '8' ? '1' : frames[m] + 1);
    }
}

TEST_F(game, a_quick_click_fires_one_ball_at_the_next_shot_tick) {
    game_frame(g);  // every ball idle at the launch point
    quick_click(1);
    game_frame(g);  // no shot tick: the press waits for one
    EXPECT_EQ(flying_balls(), 0);
    shot_frame();
    EXPECT_EQ(flying_balls(), 1);
    shot_frame();  // counted once
    EXPECT_EQ(flying_balls(), 1);
}

TEST_F(game, a_quick_esc_tap_ends_the_game_at_the_next_loop_test_once) {
    EXPECT_FALSE(game_over());
    quick_escape();
    // Asking uses the tap up, so a second call in the same turn would miss it.
    EXPECT_TRUE(game_over());
    EXPECT_FALSE(game_over());
}

// A loop that looked at ESC only after a frame would run one more frame once it is pressed.
TEST_F(game, esc_is_looked_at_before_every_frame_never_after_one) {
    const int untouched = makecol(1, 2, 3);
    clear_to_color(back_buffer, untouched);
    held_escape escape;
    // Pending ticks give the loop a reason to run a frame; without them the checks below would
    // prove nothing.
    frame_ticks = 2;
    run_game(g);
    EXPECT_EQ(frame_ticks, 2) << "a frame ran with ESC down";
    EXPECT_EQ(g.wizard.frame, '1');
    EXPECT_EQ(getpixel(back_buffer, picture_w / 2, picture_h / 2), untouched);
}

TEST_F(game, a_turn_runs_one_pending_frame_and_looks_at_esc_before_it) {
    frame_ticks = 2;
    EXPECT_TRUE(game_turn(g));
    EXPECT_EQ(frame_ticks, 1);
    EXPECT_EQ(g.wizard.frame, '2');
    held_escape escape;
    EXPECT_FALSE(game_turn(g));
    EXPECT_EQ(frame_ticks, 1) << "a frame ran with ESC down";
    EXPECT_EQ(g.wizard.frame, '2');
}

TEST(game_start, presses_before_the_game_are_not_the_games) {
    ASSERT_TRUE(move_pointer(play_x, high_row));
    quick_click(1);
    quick_escape();
    game_state g = start_game(3);
    remove_int(count_frame_tick);
    remove_int(count_shot_tick);
    EXPECT_FALSE(game_over());
    shot_ticks = 0;
    // This frame brings the balls to the launch point. Without it, a ball wrongly fired by the old
    // click would turn idle at once and the test would still pass.
    game_frame(g);
    shot_ticks = 1;
    game_frame(g);
    for (const ball_state& b : g.balls) EXPECT_FALSE(b.in_flight);
}

TEST(game_start, a_second_game_finds_two_shot_ticks_waiting) {
    ASSERT_TRUE(move_pointer(play_x, high_row));
    { game_state first = start_game(1); }
    // The first game's state is gone, but its shot timer still counts. The second start has to
    // keep those shot ticks while its frame ticks begin at 0.
    ASSERT_TRUE(within([] { return shot_ticks == 2; }));
    game_state second = start_game(2);
    remove_int(count_shot_tick);
    remove_int(count_frame_tick);
    EXPECT_EQ(shot_ticks, 2);
    EXPECT_EQ(frame_ticks, 0);
    game_frame(second);
    // A frame uses up one shot tick, not all that wait: 2, then 1, then 0.
    EXPECT_EQ(shot_ticks, 1);
    for (const bat_state& bat : second.bats) EXPECT_TRUE(bat.flying);
    game_frame(second);
    EXPECT_EQ(shot_ticks, 0);
}

TEST(game_start, the_seed_decides_the_bats) {
    ASSERT_TRUE(move_pointer(play_x, high_row));
    game_state a = start_game(5), b = start_game(5), c = start_game(6);
    bool differs = false;
    for (int m = 0; m < bat_count; ++m) {
        EXPECT_EQ(a.bats[m].x, b.bats[m].x);
        EXPECT_EQ(a.bats[m].y, b.bats[m].y);
        // One differing bat is enough, so a chance match between two seeds does no harm.
        differs = differs || a.bats[m].x != c.bats[m].x;
    }
    EXPECT_TRUE(differs);
}

namespace {

// A game started in a working directory of its own, with its own copy of the pictures.
class game_failure : public ::testing::Test {
  protected:
    // Declared before inside, so it is destroyed after it and the folder still exists when inside
    // ends.
    temp_folder scratch{"game"};
    std::optional<inside_folder> inside;
    void SetUp() override {
        // The copy has to come before entering the folder, because its source is found from the
        // current directory.
        fs::copy(fs::current_path() / "Data", scratch.path() / "Data");
        inside.emplace(scratch.path());
    }
};

}  // namespace

TEST_F(game_failure, a_frame_removed_while_playing_stops_the_game_with_its_name) {
    game_state g = start_game(3);
    fs::remove(scratch.path() / "Data" / "ember3.bmp");
    // This frame moves on to ember2.bmp, so the missing file is first needed by the next one.
    game_frame(g);
    EXPECT_EQ(thrown<picture_error>([&] { game_frame(g); }),
              "cannot read " + (fs::path("Data") / "ember3.bmp").string() + ": file is missing")
        << "the game drew a picture it could not load";
    EXPECT_EQ(g.wizard.frame_picture, nullptr);
}
