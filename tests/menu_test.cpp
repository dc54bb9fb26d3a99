#include "menu.h"

#include <gtest/gtest.h>

#include "allegro_helpers.h"
#include "display/display.h"
#include "input.h"
#include "layout.h"
#include "test_hooks.h"
#include "ticks.h"

namespace {

struct box_case {
    int x, y;
    bool start, exit;
};
// The boxes leave out each button's first column and row.
constexpr int left = button_x, right = button_x + button_w, middle = button_x + button_w / 2;
constexpr int start_row = start_y + button_h / 2, exit_row = exit_y + button_h / 2;
const box_case box_cases[] = {
    {left, start_row, false, false},
    {left + 1, start_row, true, false},
    {right - 1, start_row, true, false},
    {right, start_row, false, false},
    {middle, start_y, false, false},
    {middle, start_y + 1, true, false},
    {middle, start_y + button_h - 1, true, false},
    {middle, start_y + button_h, false, false},
    {middle, exit_y, false, false},
    {middle, exit_y + 1, false, true},
    {middle, exit_y + button_h - 1, false, true},
    {middle, exit_y + button_h, false, false},
    {left, exit_row, false, false},
    {left + 1, exit_row, false, true},
    {right - 1, exit_row, false, true},
    {right, exit_row, false, false},
    {middle, (start_y + button_h + exit_y) / 2, false, false},
    {left - 1, start_row, false, false},
    {middle, start_y - 1, false, false},
};

// Waits for a fresh frame tick, so that the next one is a whole period away.
void just_after_a_tick() {
    frame_ticks = 0;
    within([] { return frame_ticks > 0; });
}

double shows(int x, int y, const char* name) {
    picture expected = load_picture(name);
    return match(pixels(back_buffer), pixels(expected.get()), x, y);
}

}  // namespace

TEST(menu_boxes, boundary_points) {
    for (const box_case& c : box_cases) {
        EXPECT_EQ(in_start_box(c.x, c.y), c.start) << c.x << "," << c.y;
        EXPECT_EQ(in_exit_box(c.x, c.y), c.exit) << c.x << "," << c.y;
    }
}

struct lit_case {
    int x, y;
    const char* start;
    const char* exit;
};
const lit_case lit_cases[] = {
    {middle, start_row, "Data\\start2.bmp", "Data\\exit1.bmp"},
    {middle, exit_row, "Data\\start1.bmp", "Data\\exit2.bmp"},
    {left, start_row, "Data\\start1.bmp", "Data\\exit1.bmp"},
    {off_buttons_x, off_buttons_y, "Data\\start1.bmp", "Data\\exit1.bmp"},
};

TEST(menu_frame, each_button_shows_its_lit_picture_only_under_the_pointer) {
    menu_state menu = open_menu();
    for (const lit_case& c : lit_cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ASSERT_TRUE(move_pointer(c.x, c.y));
        menu_frame(menu);
        EXPECT_EQ(shows(button_x, start_y, c.start), 1.0);
        EXPECT_EQ(shows(button_x, exit_y, c.exit), 1.0);
        EXPECT_FALSE(menu.exit_chosen);
    }
    picture background = load_picture("Data\\menuhatter.bmp");
    EXPECT_EQ(match(pixels(back_buffer, 0, 0, picture_w, start_y),
                    pixels(background.get(), 0, 0, picture_w, start_y), 0, 0),
              1.0);
}

TEST(menu_frame, holding_left_over_exit_ends_the_menu) {
    menu_state menu = open_menu();
    ASSERT_TRUE(move_pointer(middle, exit_row));
    held_button left(1);
    just_after_a_tick();
    menu_frame(menu);
    EXPECT_TRUE(menu.exit_chosen);
}

TEST(menu_frame, a_quick_click_on_exit_ends_the_menu) {
    menu_state menu = open_menu();
    ASSERT_TRUE(move_pointer(middle, exit_row));
    quick_click(1);
    menu_frame(menu);
    EXPECT_TRUE(menu.exit_chosen);
}

// With ESC held a game started by the frame returns at once and leaves the frame_ticks at -1.
TEST(menu_frame, only_the_left_button_acts_on_start_and_exit) {
    menu_state menu = open_menu();
    remove_int(count_frame_tick);  // the test hands out the ticks
    held_escape escape;
    for (int button : {2, 3}) {
        for (int y : {start_row, exit_row}) {
            SCOPED_TRACE("button " + std::to_string(button) + " at row " + std::to_string(y));
            ASSERT_TRUE(move_pointer(middle, y));
            held_button held(button);
            frame_ticks = 1;
            menu_frame(menu);
            EXPECT_EQ(frame_ticks, 0) << "a game was started";
            EXPECT_FALSE(menu.exit_chosen);
        }
    }
}

TEST(menu_frame, a_quick_click_on_start_plays_a_game) {
    menu_state menu = open_menu();
    remove_int(count_frame_tick);  // the test hands out the ticks
    ASSERT_TRUE(move_pointer(middle, start_row));
    held_escape escape;
    quick_click(1);
    frame_ticks = 1;
    menu_frame(menu);
    EXPECT_EQ(frame_ticks, -1);
}

TEST(menu_frame, start_plays_a_game_and_the_counter_then_stands_at_minus_one) {
    menu_state menu = open_menu();
    ASSERT_TRUE(move_pointer(middle, start_row));
    // Without a click the frame only uses up its tick.
    just_after_a_tick();
    menu_frame(menu);
    EXPECT_EQ(frame_ticks, 0);
    // With ESC held the game returns at its first loop test, having reset the frame_ticks.
    held_escape escape;
    held_button left(1);
    just_after_a_tick();
    menu_frame(menu);
    EXPECT_EQ(frame_ticks, -1);
    EXPECT_FALSE(menu.exit_chosen);
    // The game installed the shot tick, which keeps running in the menu.
    EXPECT_TRUE(within([] { return shot_ticks == 2; }));
}

TEST(run_menu, exit_returns_from_the_menu_loop_after_showing_exit_lit) {
    ASSERT_TRUE(move_pointer(middle, exit_row));
    held_button left(1);
    run_menu();
    picture lit = load_picture("Data\\exit2.bmp");
    EXPECT_TRUE(on_window(lit.get(), button_x, exit_y));
}

TEST(run_menu, the_close_button_ends_a_running_game_and_then_the_menu) {
    ASSERT_TRUE(move_pointer(middle, start_row));
    // Closes the window once a game frame is on it: the wizard at the pointer row.
    std::thread closer([window = game_window()] {
        within([&] { return wizard_in(capture(window, 0, 0, picture_w, picture_h), start_row); });
        send_close_request(window);
    });
    {
        held_button left(1);
        run_menu();
    }
    closer.join();
    EXPECT_TRUE(quit_requested());
    EXPECT_EQ(quit_signal(), 0);
    clear_quit_request();
    // The last frame composed is a game frame: the wizard stands at the pointer row.
    EXPECT_TRUE(wizard_in(pixels(back_buffer), start_row));
}
