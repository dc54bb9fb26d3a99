// End to end: the window's size. The smallest and the largest --scale, in both forms, on the
// test's display with no window manager: the largest does not fit this screen, so the game says
// so and takes the largest that does. And on today's screens, each a display of the test's own,
// with and without a scale the desktop declares.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display/views.h"
#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"

TEST(options, the_smallest_and_the_largest_scale_are_accepted_in_both_forms) {
    const placement screen = screen_of_display();
    const view largest = window_view(max_window_scale);
    ASSERT_LT(screen.w, largest.window_w) << "a screen where the largest cannot fit";
    const int fitted = fitting_scale(max_window_scale, screen.w, screen.h);
    const view shrunk = window_view(fitted);
    const std::string largest_text = scale_text(max_window_scale);
    const std::string said = "magicbats: a " + std::to_string(largest.window_w) + " x " +
                             std::to_string(largest.window_h) + " window does not fit the " +
                             std::to_string(screen.w) + " x " + std::to_string(screen.h) +
                             " screen; using --scale " + scale_text(fitted) + "\n";
    // The arguments, the window's size and what the game says on stderr.
    const struct {
        std::vector<std::string> args;
        int w, h;
        std::string said;
    } cases[] = {
        {{"--scale", "1"}, picture_w, picture_h, ""},
        {{"--scale=1"}, picture_w, picture_h, ""},
        {{"--scale", largest_text}, shrunk.window_w, shrunk.window_h, said},
        {{"--scale=" + largest_text}, shrunk.window_w, shrunk.window_h, said},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        game_process game(launch{.args = c.args});
        const unsigned long w = menu_window(shown_at{0, 0, c.w, c.h});
        ASSERT_NE(w, 0u) << game.errors();
        EXPECT_TRUE(sized(w, c.w, c.h));
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), c.said);
    }
}

namespace {

// Sets the server's resources as a desktop does (xrdb); none for an empty text.
void set_resources(const std::string& text) {
    ASSERT_EQ(std::system("xrdb -remove"), 0);
    if (text.empty()) return;
    FILE* xrdb = popen("xrdb -nocpp -merge", "w");
    ASSERT_NE(xrdb, nullptr);
    std::fputs((text + "\n").c_str(), xrdb);
    ASSERT_EQ(pclose(xrdb), 0);
}

using environment = std::vector<std::pair<std::string, std::string>>;

struct size_case {
    std::string resources;  // the server's, as xrdb sets them
    environment variables;
    std::vector<std::string> args;
    int w, h;
    std::string said;  // on stderr
};

struct screen_case {
    screen_size size;
    std::vector<size_case> cases;
};

// Names the screen in test names and failures.
void PrintTo(const screen_case& c, std::ostream* out) { *out << c.size.w << " x " << c.size.h; }

environment gdk(const char* scale) { return {{"GDK_SCALE", scale}}; }

// Each screen with no declared scale, Xft.dpi at 1.5 and 2 (and 3 where it fits or not),
// GDK_SCALE over Xft.dpi, and --scale over both; a declared scale too large is fitted silently,
// an asked one with a line.
const screen_case screens[] = {
    {{1920, 1080},
     {{"", {}, {}, 800, 600, ""},
      {"Xft.dpi: 144", {}, {}, 1200, 900, ""},
      {"Xft.dpi: 192", {}, {}, 1440, 1080, ""},
      {"Xft.dpi: 96", gdk("1.5"), {}, 1200, 900, ""},
      {"Xft.dpi: 192", gdk("1"), {}, 800, 600, ""},
      {"Xft.dpi: 192", {}, {"--scale", "1.25"}, 1000, 750, ""},
      {"",
       {},
       {"--scale=4"},
       1440,
       1080,
       "magicbats: a 3200 x 2400 window does not fit the 1920 x 1080 screen; using --scale "
       "1.8\n"}}},
    {{2560, 1440},
     {{"", {}, {}, 800, 600, ""},
      {"Xft.dpi: 144", {}, {}, 1200, 900, ""},
      {"Xft.dpi: 192", {}, {}, 1600, 1200, ""},
      {"Xft.dpi: 288", {}, {}, 1920, 1440, ""},
      {"Xft.dpi: 144", gdk("2"), {}, 1600, 1200, ""},
      {"Xft.dpi: 192", {}, {"--scale", "1"}, 800, 600, ""}}},
    {{3840, 2160},
     {{"", {}, {}, 800, 600, ""},
      {"Xft.dpi: 144", {}, {}, 1200, 900, ""},
      {"Xft.dpi: 192", {}, {}, 1600, 1200, ""},
      {"Xft.dpi: 288", {}, {}, 2400, 1800, ""},
      {"", gdk("4"), {}, 2880, 2160, ""},
      {"Xft.dpi: 288", gdk("2"), {}, 1600, 1200, ""},
      {"",
       {},
       {"--scale", "4"},
       2880,
       2160,
       "magicbats: a 3200 x 2400 window does not fit the 3840 x 2160 screen; using --scale "
       "3.6\n"}}},
};

class window_size : public ::testing::TestWithParam<screen_case> {};

}  // namespace

TEST_P(window_size, follows_the_desktops_scale_or_the_option_and_fits_the_screen) {
    const screen_case& s = GetParam();
    private_display screen(window_manager::none, s.size);
    for (const size_case& c : s.cases) {
        SCOPED_TRACE("'" + c.resources + "' " + (c.variables.empty() ? "" : c.variables[0].second) +
                     " " + (c.args.empty() ? "" : c.args.back()));
        set_resources(c.resources);
        const settings_folder settings;
        game_process game(
            launch{.args = c.args, .settings_home = settings.path(), .variables = c.variables});
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        EXPECT_TRUE(sized(w, c.w, c.h)) << placement_of(w).w << " x " << placement_of(w).h;
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), c.said);
        EXPECT_FALSE(std::filesystem::exists(settings.file())) << "nothing written without F11";
    }
}

INSTANTIATE_TEST_SUITE_P(screens, window_size, ::testing::ValuesIn(screens), [](const auto& info) {
    return std::to_string(info.param.size.w) + "x" + std::to_string(info.param.size.h);
});
