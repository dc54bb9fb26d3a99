#include "menu.h"

#include <gtest/gtest.h>

#include "allegro_helpers.h"
#include "grafika.h"
#include "input.h"
#include "ticks.h"

namespace {

struct box_case {
    int x, y;
    bool start, exit;
};
// The boxes leave out each button's first column and row.
const box_case box_cases[] = {
    {300, 115, false, false}, {301, 115, true, false},  {469, 115, true, false},
    {470, 115, false, false}, {385, 100, false, false}, {385, 101, true, false},
    {385, 129, true, false},  {385, 130, false, false}, {385, 150, false, false},
    {385, 151, false, true},  {385, 179, false, true},  {385, 180, false, false},
    {300, 165, false, false}, {301, 165, false, true},  {469, 165, false, true},
    {470, 165, false, false}, {385, 140, false, false}, {10, 10, false, false},
};

// Waits for a fresh frame tick, so that the next one is a whole period away.
void just_after_a_tick() {
    counter = 0;
    eventually([] { return counter > 0; });
}

double shows(int x, int y, const char* name) {
    picture expected = load_picture(name);
    return match(pixels(vscreen), pixels(expected.get()), x, y);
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
    {385, 115, "Data\\start2.bmp", "Data\\exit1.bmp"},
    {385, 165, "Data\\start1.bmp", "Data\\exit2.bmp"},
    {300, 115, "Data\\start1.bmp", "Data\\exit1.bmp"},
    {600, 400, "Data\\start1.bmp", "Data\\exit1.bmp"},
};

TEST(menu_frame, each_button_shows_its_lit_picture_only_under_the_pointer) {
    menu_state menu = open_menu();
    for (const lit_case& c : lit_cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ASSERT_TRUE(move_pointer(c.x, c.y));
        menu_frame(menu);
        EXPECT_EQ(shows(300, 100, c.start), 1.0);
        EXPECT_EQ(shows(300, 150, c.exit), 1.0);
        EXPECT_EQ(menu.kilep, 0);
    }
    picture background = load_picture("Data\\menuhatter.bmp");
    EXPECT_EQ(
        match(pixels(vscreen, 0, 0, 800, 100), pixels(background.get(), 0, 0, 800, 100), 0, 0),
        1.0);
}

TEST(menu_frame, holding_left_over_exit_ends_the_menu) {
    menu_state menu = open_menu();
    ASSERT_TRUE(move_pointer(385, 165));
    held_button left(1);
    just_after_a_tick();
    menu_frame(menu);
    EXPECT_EQ(menu.kilep, 1);
}

TEST(menu_frame, a_quick_click_on_exit_ends_the_menu) {
    menu_state menu = open_menu();
    ASSERT_TRUE(move_pointer(385, 165));
    quick_click(1);
    menu_frame(menu);
    EXPECT_EQ(menu.kilep, 1);
}

// With ESC held a game started by the frame returns at once and leaves the counter at -1.
TEST(menu_frame, only_the_left_button_acts_on_start_and_exit) {
    menu_state menu = open_menu();
    remove_int(szamlalo);  // the test hands out the ticks
    held_escape escape;
    for (int button : {2, 3}) {
        for (int y : {115, 165}) {
            SCOPED_TRACE("button " + std::to_string(button) + " at row " + std::to_string(y));
            ASSERT_TRUE(move_pointer(385, y));
            held_button held(button);
            counter = 1;
            menu_frame(menu);
            EXPECT_EQ(counter, 0) << "a game was started";
            EXPECT_EQ(menu.kilep, 0);
        }
    }
}

TEST(menu_frame, a_quick_click_on_start_plays_a_game) {
    menu_state menu = open_menu();
    remove_int(szamlalo);  // the test hands out the ticks
    ASSERT_TRUE(move_pointer(385, 115));
    held_escape escape;
    quick_click(1);
    counter = 1;
    menu_frame(menu);
    EXPECT_EQ(counter, -1);
}

TEST(menu_frame, start_plays_a_game_and_the_counter_then_stands_at_minus_one) {
    menu_state menu = open_menu();
    ASSERT_TRUE(move_pointer(385, 115));
    // Without a click the frame only uses up its tick.
    just_after_a_tick();
    menu_frame(menu);
    EXPECT_EQ(counter, 0);
    // With ESC held the game returns at its first loop test, having reset the counter.
    held_escape escape;
    held_button left(1);
    just_after_a_tick();
    menu_frame(menu);
    EXPECT_EQ(counter, -1);
    EXPECT_EQ(menu.kilep, 0);
    // The game installed the shot tick, which keeps running in the menu.
    EXPECT_TRUE(eventually([] { return loves == 2; }));
}

TEST(jatekmenu, exit_returns_from_the_menu_loop_after_showing_exit_lit) {
    ASSERT_TRUE(move_pointer(385, 165));
    held_button left(1);
    jatekmenu();
    picture lit = load_picture("Data\\exit2.bmp");
    EXPECT_TRUE(on_window(lit.get(), 300, 150));
}

TEST(jatekmenu, the_close_button_ends_a_running_game_and_then_the_menu) {
    ASSERT_TRUE(move_pointer(385, 115));
    // Closes the window once a game frame is on it: the wizard at the pointer row.
    std::thread closer([window = game_window()] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!wizard_in(capture(window, 0, 0, 800, 600), 115) &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        send_close_request(window);
    });
    {
        held_button left(1);
        jatekmenu();
    }
    closer.join();
    EXPECT_TRUE(quit_requested());
    EXPECT_EQ(quit_signal(), 0);
    clear_quit_request();
    // The last frame composed is a game frame: the wizard stands at the pointer row.
    EXPECT_TRUE(wizard_in(pixels(vscreen), 115));
}
