// End to end: the plain window resized by the player, by an edge dragged, by the window
// manager's own resize and by maximising it, under openbox and icewm. The picture takes the
// largest place that fits with bars around it, the pointer keeps to it, the window is never
// mapped again (so it stays where it is, and maximised), F11 goes both ways from there, and the
// size is remembered for the next start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"
#include "x11_resources.h"

namespace {

const screen_size screen_of{1280, 1024};
const std::string header = "# Magic Bats: how it was last shown (see magicbats(6)).\n";

std::string text(const placement& p) {
    return std::to_string(p.w) + " x " + std::to_string(p.h) + " at " + std::to_string(p.x) + ", " +
           std::to_string(p.y);
}

// The menu fills the place with bars around it, Start and then Exit light under the real
// pointer, and the pointer on a bar lights neither.
void shows_the_menu_fitted(unsigned long window, const shown_at& s) {
    SCOPED_TRACE("the picture " + std::to_string(s.w) + " x " + std::to_string(s.h) + " at " +
                 std::to_string(s.x) + ", " + std::to_string(s.y));
    // Moved there again while it waits: a switch just made puts the pointer back over the spot
    // of the picture it was on.
    EXPECT_TRUE(within([&] {
        xdotool("mousemove --window " + std::to_string(window) + " 0 0");
        return pixels_off_the_scaled_menu(window, s) == 0;
    })) << pixels_off_the_scaled_menu(window, s)
        << " pixels off the menu, the window " << text(placement_of(window));
    point(window, start_button.middle_x, start_button.middle_y(), s);
    EXPECT_TRUE(shows_lit(window, start_button, s));
    EXPECT_TRUE(shows_plain(window, exit_button, s));
    point(window, exit_button.middle_x, exit_button.middle_y(), s);
    EXPECT_TRUE(shows_lit(window, exit_button, s));
    EXPECT_TRUE(shows_plain(window, start_button, s));
}

// The window's size once it has changed from `before`.
placement changed_from(unsigned long window, const placement& before) {
    placement now;
    within([&] {
        now = placement_of(window);
        return now.w != before.w || now.h != before.h;
    });
    return now;
}

class resized_window : public ::testing::TestWithParam<window_manager> {
  protected:
    private_display display_{GetParam(), screen_of};
    settings_folder settings_;
    game_process game_{launch{.settings_home = settings_.path()}};
    unsigned long window_ = shown_menu_window();
};

}  // namespace

TEST_P(resized_window, the_picture_fills_the_largest_place_and_the_window_stays_as_it_is) {
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(sized(window_, picture_w, picture_h));
    window_maps maps(window_);
    const std::string id = std::to_string(window_);

    // The window manager's own resize, wider and then taller than 4:3.
    const struct {
        int w, h;
        shown_at place;
    } sizes[] = {{1000, 600, {100, 0, 800, 600}}, {900, 800, {0, 62, 900, 675}}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        ASSERT_TRUE(
            xdotool("windowsize " + id + " " + std::to_string(c.w) + " " + std::to_string(c.h)));
        ASSERT_TRUE(sized(window_, c.w, c.h)) << text(placement_of(window_));
        shows_the_menu_fitted(window_, c.place);
    }

    // The frame's bottom right corner dragged by the player.
    const placement before = placement_of(window_), frame = frame_of(window_);
    xdotool("mousemove " + std::to_string(frame.x + frame.w - 1) + " " +
            std::to_string(frame.y + frame.h - 1));
    xdotool("mousedown 1");
    for (int step = 1; step <= 10; ++step)
        xdotool("mousemove " + std::to_string(frame.x + frame.w - 1 + 20 * step) + " " +
                std::to_string(frame.y + frame.h - 1 + 5 * step));
    xdotool("mouseup 1");
    const placement dragged = changed_from(window_, before);
    ASSERT_GT(dragged.w, before.w) << text(dragged);
    shows_the_menu_fitted(window_, largest_place(dragged.w, dragged.h));

    // Maximised: it stays so while the game follows its new size.
    send_maximise_request(window_, true);
    const placement largest = changed_from(window_, dragged);
    ASSERT_TRUE(within([&] { return maximised(window_); }));
    const shown_at maximised_place = largest_place(largest.w, largest.h);
    {
        SCOPED_TRACE("maximised");
        shows_the_menu_fitted(window_, maximised_place);
    }
    EXPECT_TRUE(maximised(window_)) << "the window manager kept the window as it was";
    EXPECT_TRUE(sized(window_, largest.w, largest.h));
    EXPECT_EQ(maps.count(), 0) << "mapped again for a size";
    EXPECT_TRUE(within([&] {
        return settings_.read() == header + "window = " + std::to_string(largest.w) + " x " +
                                       std::to_string(largest.h) + "\n";
    })) << settings_.read();

    // F11 both ways: full screen, then the window at the size the player gave it.
    xdotool("key F11");
    EXPECT_TRUE(placed(window_, {0, 0, screen_of.w, screen_of.h}));
    xdotool("key F11");
    EXPECT_TRUE(sized(window_, largest.w, largest.h)) << text(placement_of(window_));
    shows_the_menu_fitted(window_, maximised_place);
    EXPECT_TRUE(start_a_game(window_, maximised_place));
    send_close_request(window_);
    EXPECT_EQ(game_.wait_exit(), 0);
    EXPECT_EQ(game_.errors(), "");
}

// Each new size makes a new graphics mode: the stand-in window, its icon and the window image of
// the size before leave nothing behind on the server or in shared memory.
TEST_P(resized_window, twenty_resizes_leave_no_more_pixmaps_or_shared_memory_than_one) {
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(sized(window_, picture_w, picture_h));
    window_maps maps(window_);
    const std::string id = std::to_string(window_);
    const auto resize = [&](int w, int h) {
        return xdotool("windowsize " + id + " " + std::to_string(w) + " " + std::to_string(h)) &&
               sized(window_, w, h) && within([&] {
                   return pixels_off_the_scaled_menu(window_, largest_place(w, h)) == 0;
               });
    };
    xdotool("mousemove --window " + id + " 0 0");
    ASSERT_TRUE(resize(1000, 600));
    const int first = pixmaps_of(window_);
    // The window image, and the picture's own where the server scales it.
    const std::vector<unsigned> segments = segment_modes(game_.pid());
    ASSERT_FALSE(segments.empty());
    for (unsigned mode : segments)
        EXPECT_EQ(mode, 01600u) << "its owner's only, marked for removal";
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(resize(900 + 10 * n, 700)) << "resize " << 2 * n + 1;
        ASSERT_TRUE(resize(1000, 600)) << "resize " << 2 * n + 2;
    }
    EXPECT_EQ(pixmaps_of(window_), first);
    EXPECT_EQ(segment_modes(game_.pid()), segments) << "none left of the sizes before";
    EXPECT_EQ(maps.count(), 0) << "mapped again for a size";
    send_close_request(window_);
    EXPECT_EQ(game_.wait_exit(), 0);
    EXPECT_EQ(game_.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(managers, resized_window, ::testing::ValuesIn(window_managers),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// The next start opens the window at the size it was left at, unless --scale asks otherwise.
TEST(resized_window_remembered, the_next_start_opens_the_window_at_the_size_it_was_left_at) {
    private_display screen(window_manager::openbox, screen_of);
    const settings_folder settings;
    settings.write(header + "scale = 1.5\nwindow = 1000 x 600\n");
    const struct {
        std::vector<std::string> args;
        int w, h;
        shown_at place;
    } cases[] = {{{}, 1000, 600, {100, 0, 800, 600}},
                 {{"--scale", "1.25"}, 1000, 750, {0, 0, 1000, 750}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "the file alone" : "--scale over it");
        game_process game(launch{.args = c.args, .settings_home = settings.path()});
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(within([&] { return viewable(w); }));
        EXPECT_TRUE(sized(w, c.w, c.h)) << text(placement_of(w));
        shows_the_menu_fitted(w, c.place);
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
    }
}
