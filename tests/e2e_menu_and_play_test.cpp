// End to end: the real game binary in a real window on the virtual display, driven with a real
// pointer and keyboard through xdotool, judged by what reaches the screen and how it exits. Here
// the menu and a game as a player goes through them.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "game_process.h"
#include "window_picture.h"
#include "x11.h"

using namespace std::chrono_literals;

TEST(e2e, hovering_lights_the_right_button_and_a_click_on_exit_ends_with_status_0) {
    game_process game;
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    point(w, start_button.middle_x, start_button.middle_y());
    EXPECT_TRUE(shows_lit(w, start_button));
    EXPECT_TRUE(shows_plain(w, exit_button));
    point(w, exit_button.middle_x, exit_button.middle_y());
    EXPECT_TRUE(shows_plain(w, start_button));
    EXPECT_TRUE(shows_lit(w, exit_button));
    point(w, off_buttons_x, off_buttons_y);
    EXPECT_TRUE(shows_plain(w, exit_button));
    click(w, exit_button);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(e2e, start_plays_the_wizard_follows_fire_flies_esc_returns_and_exit_ends) {
    game_process game;
    // A click before the menu's first frame would be forgotten as not the menu's.
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    click(w, start_button);
    point(w, play_x, high_row);
    EXPECT_TRUE(wizard_at(w, high_row));
    point(w, play_x, low_row);
    EXPECT_TRUE(wizard_at(w, low_row));
    xdotool("mousedown 1");
    EXPECT_TRUE(ball_in_flight(w, low_row + launch_drop));
    xdotool("mouseup 1");
    EXPECT_TRUE(no_mask_colour(w));
    point(w, off_buttons_x, off_buttons_y);
    // ESC held: the menu comes back while it is still down.
    ASSERT_TRUE(within([&] { return has_keyboard_focus(w); }));
    xdotool("keydown Escape");
    EXPECT_TRUE(shows_plain(w, start_button));
    xdotool("keyup Escape");
    EXPECT_TRUE(shows_plain(w, exit_button));
    click(w, exit_button);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, a_quick_click_on_exit_ends_it_and_a_quick_esc_tap_ends_a_game) {
    game_process game;
    const unsigned long w = menu_or_game(true);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(key_to(w, "Escape"));
    EXPECT_TRUE(shows_plain(w, start_button));
    click(w, exit_button);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, a_held_click_on_start_plays_as_before) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    point(w, start_button.middle_x, start_button.middle_y());
    xdotool("mousedown 1");
    EXPECT_TRUE(wizard_at(w, start_button.middle_y()));
    xdotool("mouseup 1");
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
}

TEST(e2e, the_close_button_ends_the_program_from_the_menu_and_from_a_game) {
    in_menu_and_in_game([](bool in_game) {
        game_process game;
        const unsigned long w = menu_or_game(in_game);
        ASSERT_NE(w, 0u);
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
    });
}

// Painted with the pictures, linked into the game.
extern const unsigned long magicbats_window_icon_argb[], magicbats_window_icon_argb_size;

TEST(e2e, the_window_carries_the_painted_icon_that_panels_read) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    const std::vector<unsigned long> icon = cardinal_property(w, "_NET_WM_ICON");
    EXPECT_EQ(icon, std::vector<unsigned long>(
                        magicbats_window_icon_argb,
                        magicbats_window_icon_argb + magicbats_window_icon_argb_size));
    // width, height and the pixels of each size in turn; opaque in the middle
    std::vector<unsigned long> sizes, centres;
    for (std::size_t at = 0; at + 2 <= icon.size(); at += 2 + icon[at] * icon[at + 1]) {
        sizes.push_back(icon[at]);
        EXPECT_EQ(icon[at], icon[at + 1]);
        if (at + 2 + icon[at] * icon[at + 1] <= icon.size())
            centres.push_back(icon[at + 2 + icon[at] * (icon[at + 1] / 2) + icon[at] / 2] >> 24);
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48}));
    EXPECT_EQ(centres, (std::vector<unsigned long>{255, 255, 255}));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
}

namespace {

std::uint64_t cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    std::uint64_t user = 0, system = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) user = std::stoull(field);
        if (n == 15) system = std::stoull(field);
    }
    return user + system;
}

// The share of one core the process used over two seconds of wall time.
double core_share(pid_t pid) {
    const std::uint64_t before = cpu_ticks(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(cpu_ticks(pid) - before) / sysconf(_SC_CLK_TCK) / wall;
}

}  // namespace

// A loose bound that only catches a spin: a loop that holds a core instead of sleeping.
TEST(e2e, waiting_for_the_next_frame_does_not_hold_a_core) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    EXPECT_LT(core_share(game.pid()), 0.5) << "in the menu";
    ASSERT_TRUE(start_a_game(w));
    xdotool("mousedown 1");
    EXPECT_LT(core_share(game.pid()), 0.5) << "in a game, fire held";
    xdotool("mouseup 1");
}
