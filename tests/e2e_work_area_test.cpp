// End to end: the window fits the part of the screen left to windows. Laptop screens with a
// panel along the bottom and a scale asked, a screen smaller than the picture, a desktop scale
// of 2 on a 1920 x 1080 screen: the window with its frame lies inside the work area, exactly
// 4:3, as large as that leaves room for, and shows the whole menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display/views.h"
#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"

namespace {

struct fit_case {
    window_manager manager;
    screen_size size;
    int panel_rows;  // 0: no panel of the test's own
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string said;  // how the line on stderr begins; empty: no line
    // Monitors as xrandr --setmonitor takes them, the primary named with a star, and the
    // primary's place: the window fits the part of the work area on it.
    std::vector<std::string> monitors{};
    placement primary{};
};

void PrintTo(const fit_case& c, std::ostream* out) {
    *out << name_of(c.manager) << " " << c.size.w << "x" << c.size.h;
}

const std::string asked_too_large = "magicbats: a 1200 x 900 window does not fit the ";
const std::string picture_too_large = "magicbats: the 800 x 600 picture does not fit the ";

const fit_case fit_cases[] = {
    {window_manager::openbox, {1366, 768}, 32, {"--scale", "1.5"}, {}, asked_too_large},
    {window_manager::openbox, {1280, 720}, 32, {"--scale=1.5"}, {}, asked_too_large},
    {window_manager::openbox, {960, 540}, 32, {}, {}, picture_too_large},
    {window_manager::openbox, {1920, 1080}, 0, {}, {{"GDK_SCALE", "2"}}, ""},
    {window_manager::icewm, {1366, 768}, 32, {"--scale", "1.5"}, {}, asked_too_large},
    {window_manager::icewm, {1920, 1080}, 0, {}, {{"GDK_SCALE", "2"}}, ""},
    // Two monitors one above the other, the panel at the foot of the lower one: the work area
    // runs over both, but the window opens on the upper, the primary one.
    {window_manager::openbox,
     {1024, 1536},
     32,
     {},
     {{"GDK_SCALE", "2"}},
     "",
     {"*upper 1024/271x768/203+0+0 screen", "lower 1024/271x768/203+0+768 none"},
     {0, 0, 1024, 768}},
};

placement overlap(const placement& a, const placement& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

class fitted_window : public ::testing::TestWithParam<fit_case> {};

}  // namespace

TEST_P(fitted_window, lies_with_its_frame_inside_the_work_area_as_large_as_it_leaves_room_for) {
    const fit_case& c = GetParam();
    private_display screen(c.manager, c.size, c.monitors);
    std::optional<bottom_panel> panel;
    if (c.panel_rows) panel.emplace(c.panel_rows);
    ASSERT_LE(work_area_of_display().y + work_area_of_display().h, c.size.h - c.panel_rows);
    const settings_folder settings;
    game_process game(
        launch{.args = c.args, .settings_home = settings.path(), .variables = c.variables});
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u) << game.errors();
    // icewm's own taskbar may come after the game's window.
    placement work;
    const bool fits = within([&] {
        work = work_area_of_display();
        if (c.primary.w) work = overlap(work, c.primary);
        return viewable(w) && lies_inside(frame_of(w), work);
    });
    const placement window = placement_of(w), frame = frame_of(w);
    ASSERT_TRUE(fits) << "the frame " << text_of(frame) << " around the window " << text_of(window)
                      << " in the work area " << text_of(work);
    EXPECT_EQ(window.w * 3, window.h * 4) << text_of(window);
    const int frame_w = frame.w - window.w, frame_h = frame.h - window.h;
    // A hundredth of a scale is 8 columns and 6 rows. The frame asked before the window is shown
    // may be a little larger than the one it gets (openbox drops the resize handle of a window
    // of one size): two hundredths more would not fit.
    EXPECT_TRUE(window.w + 16 + frame_w > work.w || window.h + 12 + frame_h > work.h)
        << "a larger window fits: " << text_of(window) << " framed " << text_of(frame) << " in "
        << text_of(work);
    // The pointer off the window, over the screen's last pixel: no button is lit.
    ASSERT_TRUE(
        xdotool("mousemove " + std::to_string(c.size.w - 1) + " " + std::to_string(c.size.h - 1)));
    const shown_at whole{0, 0, window.w, window.h};
    EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, whole) == 0; }))
        << pixels_off_the_scaled_menu(w, whole) << " pixels off the menu";
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    if (c.said.empty()) {
        EXPECT_EQ(game.errors(), "");
    } else {
        EXPECT_EQ(game.errors().rfind(c.said, 0), 0u) << game.errors();
        EXPECT_EQ(game.errors().find('\n'), game.errors().size() - 1) << "one line";
    }
}

INSTANTIATE_TEST_SUITE_P(screens, fitted_window, ::testing::ValuesIn(fit_cases),
                         [](const auto& info) {
                             return std::string(name_of(info.param.manager)) + "_" +
                                    std::to_string(info.param.size.w) + "x" +
                                    std::to_string(info.param.size.h);
                         });
