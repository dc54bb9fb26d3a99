// End to end on desktops of more than one shape: the real game binary in full screen on one of
// two monitors side by side, and on a screen whose resolution changes under it, under each window
// manager. Everything is judged in the picture's own coordinates, read back from the screen
// through the nearest-neighbour mapping.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"

namespace {

// The game's full screen on a monitor: the monitor's place on the desktop, and the picture's
// on it.
struct monitor_view {
    placement monitor;
    shown_at picture;
};

// Moves the pointer to the window's corner: on a bar of any full screen here.
void point_on_a_bar(unsigned long window) {
    xdotool("mousemove --window " + std::to_string(window) + " 0 0");
}

// The whole window shows the menu scaled into its place; Start lights under the pointer and a
// click on it starts a game with the wizard at the pointer's row.
void plays_on(unsigned long window, const monitor_view& v) {
    point_on_a_bar(window);
    EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(window, v.picture) == 0; }));
    point(window, start_button.middle_x, start_button.middle_y(), v.picture);
    EXPECT_TRUE(shows_lit(window, start_button, v.picture));
    EXPECT_TRUE(start_a_game(window, v.picture));
}

void closes_with_status_0(unsigned long window, game_process& game) {
    send_close_request(window);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

// One 3200 x 1080 screen split into two monitors side by side: 1.8 and 1.6 times the picture.
const screen_size two_monitors_size{3200, 1080};
const monitor_view left_monitor{{0, 0, 1920, 1080}, {240, 0, 1440, 1080}};
const monitor_view right_monitor{{1920, 0, 1280, 1024}, {0, 32, 1280, 960}};

// As xrandr --setmonitor takes them; the primary one named with a star.
std::vector<std::string> two_monitors(bool right_primary) {
    return {std::string(right_primary ? "" : "*") + "left 1920/508x1080/286+0+0 screen",
            std::string(right_primary ? "*" : "") + "right 1280/339x1024/271+1920+0 none"};
}

struct monitor_case {
    const char* name;
    bool right_primary;
    bool by_f11;  // from the window moved onto the monitor; else started with --fullscreen
    monitor_view expected;
};
const monitor_case monitor_cases[] = {
    {"started_on_the_primary_one", true, false, right_monitor},
    {"f11_from_the_right_one", false, true, right_monitor},
    {"f11_from_the_left_one", true, true, left_monitor},
};

void PrintTo(const monitor_case& c, std::ostream* out) { *out << c.name; }

bool centre_on(unsigned long window, const placement& monitor) {
    const placement p = placement_of(window);
    const int x = p.x + p.w / 2, y = p.y + p.h / 2;
    return x >= monitor.x && x < monitor.x + monitor.w && y >= monitor.y &&
           y < monitor.y + monitor.h;
}

using manager_and_monitor = std::tuple<window_manager, monitor_case>;
class full_screen_monitor : public ::testing::TestWithParam<manager_and_monitor> {};

}  // namespace

TEST_P(full_screen_monitor, covers_the_one_monitor_the_window_is_on_at_its_size) {
    const auto& [manager, c] = GetParam();
    private_display screen(manager, two_monitors_size, two_monitors(c.right_primary));
    game_process game(launch{.args = c.by_f11 ? std::vector<std::string>{}
                                              : std::vector<std::string>{"--fullscreen"}});
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    const placement& m = c.expected.monitor;
    if (c.by_f11) {
        ASSERT_TRUE(sized(w, picture_w, picture_h));
        xdotool("windowmove " + std::to_string(w) + " " + std::to_string(m.x + 100) + " " +
                std::to_string(m.y + 100));
        ASSERT_TRUE(within([&] { return centre_on(w, m); }));
        EXPECT_TRUE(key_to(w, "F11"));
    }
    ASSERT_TRUE(placed(w, m)) << "the window covers the monitor";
    plays_on(w, c.expected);
    closes_with_status_0(w, game);
}

INSTANTIATE_TEST_SUITE_P(managers, full_screen_monitor,
                         ::testing::Combine(::testing::ValuesIn(window_managers),
                                            ::testing::ValuesIn(monitor_cases)),
                         [](const auto& info) {
                             return std::string(name_of(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

namespace {

// The resolutions set with xrandr while the game is in full screen, and the full screen after
// each: the screen's size is its one monitor's.
const monitor_view resolution_steps[] = {
    {{0, 0, 1280, 720}, {160, 0, 960, 720}},
    {{0, 0, 1920, 1080}, {240, 0, 1440, 1080}},
};

std::string size_of(const placement& p) { return std::to_string(p.w) + "x" + std::to_string(p.h); }

class full_screen_resolution : public ::testing::TestWithParam<window_manager> {};

}  // namespace

// As when a laptop is docked: the screen's size changes under the full screen, and back.
TEST_P(full_screen_resolution, follows_the_monitor_to_a_new_size_and_back_without_a_restart) {
    const placement& first = resolution_steps[1].monitor;
    private_display screen(GetParam(), {first.w, first.h});
    game_process game(launch{.args = {"--fullscreen"}});
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(placed(w, first));
    for (const monitor_view& v : resolution_steps) {
        SCOPED_TRACE(size_of(v.monitor));
        // Shrinking the screen below its one output's mode, xrandr fails to light that output
        // again, yet the screen takes the size: what the game shows is judged instead.
        std::system(("xrandr --fb " + size_of(v.monitor) + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(placed(w, v.monitor)) << "the window follows the screen";
        plays_on(w, v);
        EXPECT_TRUE(key_to(w, "Escape"));
        // F11 twice: the window, then full screen again at the new size.
        EXPECT_TRUE(key_to(w, "F11"));
        EXPECT_TRUE(sized(w, picture_w, picture_h));
        EXPECT_TRUE(key_to(w, "F11"));
        EXPECT_TRUE(placed(w, v.monitor)) << "F11 opens the new size";
        point_on_a_bar(w);
        EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, v.picture) == 0; }));
    }
    closes_with_status_0(w, game);
}

INSTANTIATE_TEST_SUITE_P(managers, full_screen_resolution, ::testing::ValuesIn(window_managers),
                         [](const auto& info) { return std::string(name_of(info.param)); });
