#include "game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "allegro_helpers.h"
#include "grafika.h"
#include "input.h"
#include "temp_folder.h"
#include "ticks.h"

namespace fs = std::filesystem;

namespace {

// A started game whose ticks the test hands out itself, one frame at a time.
class game : public ::testing::Test {
  protected:
    game_state g;
    void SetUp() override {
        ASSERT_TRUE(move_pointer(300, 200));
        g = start_game(42);
        remove_int(szamlalo);
        remove_int(lo);
        loves = 0;
    }
    void shot_frame() {
        loves = 1;
        game_frame(g);
    }
    int flying_balls() const {
        int n = 0;
        for (const Lovedek& b : g.golyok) n += b.vane == 1;
        return n;
    }
    void keep_in_flight(int n) {
        g.golyok[n].vane = 1;
        g.golyok[n].x = 300;
    }
};

double figure_at(const game_state& g, int row) {
    return match(pixels(vscreen), pixels(g.kember.get()), player_x, row);
}

}  // namespace

TEST_F(game, the_first_frame_already_shows_the_second_wizard_frame) {
    game_frame(g);
    EXPECT_EQ(g.i, '2');
    EXPECT_STREQ(g.ember, "Data\\ember2.bmp");
    picture second = load_picture("Data\\ember2.bmp");
    EXPECT_EQ(match(pixels(vscreen), pixels(second.get()), 50, 200), 1.0);
    EXPECT_TRUE(on_window(second.get(), 50, 200));
}

TEST_F(game, the_wizard_follows_the_pointer_but_keeps_his_feet_on_screen) {
    const int lowest = window_h - g.kember->h;
    const struct {
        int pointer, row;
    } cases[] = {{0, 0}, {100, 100}, {lowest - 1, lowest - 1}, {lowest, lowest}, {590, lowest}};
    for (const auto& c : cases) {
        ASSERT_TRUE(move_pointer(300, c.pointer));
        game_frame(g);
        EXPECT_EQ(figure_at(g, c.row), 1.0) << "pointer row " << c.pointer;
    }
}

TEST_F(game, the_background_scrolls_two_pixels_and_wraps_after_its_width) {
    const int width = g.hatter1->w;
    const image background = pixels(g.hatter1.get());
    const struct {
        float before, after;
    } cases[] = {{0, 2}, {100, 102}, {width - 2.0f, float(width)}, {float(width), 0}};
    for (const auto& c : cases) {
        g.x1 = c.before;
        game_frame(g);
        ASSERT_EQ(g.x1, c.after);
        // Right of the wizard nothing else is drawn yet: every column is the shifted picture.
        const int shift = static_cast<int>(c.after);
        int wrong = 0;
        for (int y = 0; y < window_h; ++y) {
            for (int x = player_x + max_wizard_w; x < window_w; ++x) {
                const int c2 = getpixel(vscreen, x, y);
                const std::uint32_t p = getr32(c2) << 16 | getg32(c2) << 8 | getb32(c2);
                wrong += p != background.at((x + shift) % width, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "x1 from " << c.before;
    }
}

TEST_F(game, a_background_with_mask_pixels_keeps_its_masked_copy) {
    EXPECT_FALSE(g.hatter1_masked) << "the painted background has no mask-coloured pixel";
    putpixel(g.hatter1.get(), 400, 300, bitmap_mask_color(g.hatter1.get()));
    g.hatter1_masked = has_mask_colour(g.hatter1.get());
    ASSERT_TRUE(g.hatter1_masked);
    const int old_pixel = makecol(1, 2, 3);
    clear_to_color(vscreen, old_pixel);
    game_frame(g);  // scrolled 2 pixels: source column 400 lands on column 398
    EXPECT_EQ(getpixel(vscreen, 398, 300), old_pixel);
    EXPECT_NE(getpixel(vscreen, 399, 300), old_pixel);
}

TEST_F(game, hit_test_edges) {
    Lovedek& ball = g.golyok[0];
    Denever& bat = g.deneverek[0];
    const float bw = ball.kmball->w, bh = ball.kmball->h, dw = bat.kdenever->w,
                dh = bat.kdenever->h;
    bat.x = 400;
    bat.y = 200;
    const float inside_y = 200 + (dh - bh) / 2;
    const struct {
        const char* what;
        float right, y;
        int vane;
        bool hit;
    } cases[] = {
        {"right edge on the bat's left edge", 400, inside_y, 1, true},
        {"right edge one short", 399, inside_y, 1, false},
        {"right edge on the bat's right edge", 400 + dw, inside_y, 1, true},
        {"right edge one beyond", 401 + dw, inside_y, 1, false},
        {"top on the bat's top", 420, 200, 1, false},
        {"top one below the bat's top", 420, 201, 1, true},
        {"bottom on the bat's bottom", 420, 200 + dh - bh, 1, false},
        {"bottom one above the bat's bottom", 420, 199 + dh - bh, 1, true},
        {"idle ball", 420, inside_y, 0, false},
    };
    for (const auto& c : cases) {
        ball.x = c.right - bw;
        ball.y = c.y;
        ball.vane = c.vane;
        EXPECT_EQ(ball_hits_bat(ball, bat), c.hit) << c.what;
    }
}

TEST_F(game, a_ball_stops_at_its_first_bat_and_one_bat_absorbs_several_balls) {
    const float bw = g.golyok[0].kmball->w;
    for (int m : {0, 1}) {
        g.deneverek[m].x = 400;
        g.deneverek[m].y = 200;
    }
    for (int n : {0, 1}) {
        g.golyok[n].vane = 1;
        g.golyok[n].x = 420 - bw;
        g.golyok[n].y = 210;
    }
    game_frame(g);
    EXPECT_EQ(g.golyok[0].vane, 0);
    EXPECT_EQ(g.golyok[1].vane, 0);
    EXPECT_EQ(g.golyok[0].x, launch_x);     // back at the launch point in the same frame
    EXPECT_GE(g.deneverek[0].x, window_w);  // respawned, parked
    EXPECT_EQ(g.deneverek[0].vane, 0);
    EXPECT_EQ(g.deneverek[1].x, 400);  // never hit
}

TEST_F(game, holding_fire_sends_one_ball_per_shot_tick_from_the_lowest_idle_index) {
    held_button left(1);
    // Fired on the first frame, ball 0 is still beyond the edge, so its update makes it idle.
    shot_frame();
    EXPECT_EQ(flying_balls(), 0);
    EXPECT_EQ(g.golyok[0].x, launch_x);
    shot_frame();
    EXPECT_EQ(g.golyok[0].vane, 1);
    EXPECT_EQ(g.golyok[0].x, launch_x + 4);
    EXPECT_EQ(flying_balls(), 1);
    EXPECT_EQ(loves, 0);
    game_frame(g);  // no shot tick pending: no shot
    EXPECT_EQ(flying_balls(), 1);
    keep_in_flight(1);
    keep_in_flight(2);
    shot_frame();
    EXPECT_EQ(g.golyok[3].vane, 1);
    EXPECT_EQ(flying_balls(), 4);
}

TEST_F(game, any_mouse_button_fires) {
    game_frame(g);
    for (int button : {1, 2, 3}) {
        SCOPED_TRACE(button);
        for (Lovedek& b : g.golyok) b.vane = 0;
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
    for (const Lovedek& b : g.golyok) EXPECT_EQ(b.x, 304);
}

TEST_F(game, a_shot_tick_advances_every_bat_and_sets_it_flying) {
    std::vector<int> frames;
    for (const Denever& bat : g.deneverek) frames.push_back(bat.allapot);
    game_frame(g);
    for (const Denever& bat : g.deneverek) EXPECT_EQ(bat.vane, 0);
    shot_frame();
    for (int m = 0; m < bat_count; ++m) {
        EXPECT_EQ(g.deneverek[m].vane, 1);
        EXPECT_EQ(g.deneverek[m].allapot, frames[m] > '8' ? '1' : frames[m] + 1);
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
    EXPECT_TRUE(game_over());
    EXPECT_FALSE(game_over());
}

// A loop that looked at ESC only after a frame would run one more frame once it is pressed.
TEST_F(game, esc_is_looked_at_before_every_frame_never_after_one) {
    const int untouched = makecol(1, 2, 3);
    clear_to_color(vscreen, untouched);
    held_escape escape;
    counter = 2;
    run_game(g);
    EXPECT_EQ(counter, 2) << "a frame ran with ESC down";
    EXPECT_EQ(g.i, '1');
    EXPECT_EQ(getpixel(vscreen, window_w / 2, window_h / 2), untouched);
}

TEST_F(game, a_turn_runs_one_pending_frame_and_looks_at_esc_before_it) {
    counter = 2;
    EXPECT_TRUE(game_turn(g));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(g.i, '2');
    held_escape escape;
    EXPECT_FALSE(game_turn(g));
    EXPECT_EQ(counter, 1) << "a frame ran with ESC down";
    EXPECT_EQ(g.i, '2');
}

TEST(game_start, presses_before_the_game_are_not_the_games) {
    ASSERT_TRUE(move_pointer(300, 200));
    quick_click(1);
    quick_escape();
    game_state g = start_game(3);
    remove_int(szamlalo);
    remove_int(lo);
    EXPECT_FALSE(game_over());
    loves = 0;
    game_frame(g);
    loves = 1;
    game_frame(g);
    for (const Lovedek& b : g.golyok) EXPECT_EQ(b.vane, 0);
}

TEST(game_start, a_second_game_finds_two_shot_ticks_waiting) {
    ASSERT_TRUE(move_pointer(300, 200));
    { game_state first = start_game(1); }
    ASSERT_TRUE(eventually([] { return loves == 2; }));
    game_state second = start_game(2);
    remove_int(lo);
    remove_int(szamlalo);
    EXPECT_EQ(loves, 2);
    EXPECT_EQ(counter, 0);
    game_frame(second);
    EXPECT_EQ(loves, 1);
    for (const Denever& bat : second.deneverek) EXPECT_EQ(bat.vane, 1);
    game_frame(second);
    EXPECT_EQ(loves, 0);
}

TEST(game_start, the_seed_decides_the_bats) {
    ASSERT_TRUE(move_pointer(300, 200));
    game_state a = start_game(5), b = start_game(5), c = start_game(6);
    bool differs = false;
    for (int m = 0; m < bat_count; ++m) {
        EXPECT_EQ(a.deneverek[m].x, b.deneverek[m].x);
        EXPECT_EQ(a.deneverek[m].y, b.deneverek[m].y);
        differs = differs || a.deneverek[m].x != c.deneverek[m].x;
    }
    EXPECT_TRUE(differs);
}

namespace {

// A game started in a working directory of its own, with its own copy of the pictures.
class game_failure : public ::testing::Test {
  protected:
    temp_folder scratch{"game"};
    std::optional<inside_folder> inside;
    void SetUp() override {
        fs::copy(fs::current_path() / "Data", scratch.path() / "Data");
        inside.emplace(scratch.path());
    }
};

}  // namespace

TEST_F(game_failure, a_frame_removed_while_playing_stops_the_game_with_its_name) {
    game_state g = start_game(3);
    fs::remove(scratch.path() / "Data" / "ember3.bmp");
    game_frame(g);
    try {
        game_frame(g);
        ADD_FAILURE() << "the game drew a picture it could not load";
    } catch (const picture_error& e) {
        EXPECT_STREQ(e.what(), "cannot read Data/ember3.bmp: file is missing");
    }
    EXPECT_EQ(g.kember, nullptr);
}
