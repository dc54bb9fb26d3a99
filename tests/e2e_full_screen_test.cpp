// End to end on large screens: the real game binary on a virtual screen of its own (1920 x 1080
// or 3840 x 2160) under a real window manager, in full screen, switched by F11, and in a scaled
// window. Everything is judged in the picture's own coordinates, read back from the screen
// through the nearest-neighbour mapping.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"
#include "x11_resources.h"

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <signal.h>

using namespace std::chrono_literals;

namespace {

struct screen_case {
    screen_size size;
    shown_at full;
};
// The picture as large as the screen allows with its proportions: 1.8 and 3.6 times.
const screen_case screens[] = {{{1920, 1080}, {240, 0, 1440, 1080}},
                               {{3840, 2160}, {480, 0, 2880, 2160}}};

// Names the screen in test names and failures.
void PrintTo(const screen_case& c, std::ostream* out) { *out << c.size.w << " x " << c.size.h; }

placement whole(const screen_size& s) { return {0, 0, s.w, s.h}; }

class full_screen : public ::testing::TestWithParam<screen_case> {};

}  // namespace

TEST_P(full_screen,
       covers_the_screen_plays_under_the_scaled_pointer_and_f11_switches_back_and_forth) {
    const screen_case& c = GetParam();
    private_display screen(window_manager::openbox, c.size);
    game_process game(launch{.args = {"--fullscreen"}});
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(placed(w, whole(c.size))) << "the window covers the screen";
    xdotool("mousemove --window " + std::to_string(w) + " 0 0");  // on a bar: neither button lit
    EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, c.full) == 0; }));
    point(w, start_button.middle_x, start_button.middle_y(), c.full);
    EXPECT_TRUE(shows_lit(w, start_button, c.full));
    EXPECT_TRUE(shows_plain(w, exit_button, c.full));
    xdotool("click 1");
    point(w, play_x, high_row, c.full);
    EXPECT_TRUE(wizard_at(w, high_row, c.full));
    xdotool("mousedown 1");
    EXPECT_TRUE(ball_in_flight(w, high_row + launch_drop, c.full));
    xdotool("mouseup 1");
    xdotool("mousemove --window " + std::to_string(w) + " 0 0");
    EXPECT_TRUE(key_to(w, "Escape"));
    EXPECT_TRUE(shows_plain(w, start_button, c.full));
    // F11: the unscaled window, with its title and class; then full screen again. The pointer
    // stays over the same spot of the picture: here the bar's corner, then Start.
    EXPECT_TRUE(key_to(w, "F11"));
    EXPECT_TRUE(sized(w, picture_w, picture_h));
    EXPECT_EQ(wait_for_window("Magic Bats", 0), w);
    EXPECT_TRUE(xdotool("search --classname '^magicbats$'"));
    EXPECT_TRUE(shows_plain(w, start_button));
    point(w, start_button.middle_x, start_button.middle_y());
    EXPECT_TRUE(shows_lit(w, start_button));
    EXPECT_TRUE(key_to(w, "F11"));
    EXPECT_TRUE(placed(w, whole(c.size)));
    EXPECT_TRUE(shows_lit(w, start_button, c.full));
    point(w, exit_button.middle_x, exit_button.middle_y(), c.full);
    EXPECT_TRUE(shows_lit(w, exit_button, c.full));
    EXPECT_EQ(segment_modes(game.pid()), std::vector<unsigned>{01600})
        << "one window image, its owner's only, marked for removal";
    xdotool("click 1");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(screens, full_screen, ::testing::ValuesIn(screens), [](const auto& info) {
    return std::to_string(info.param.size.w) + "x" + std::to_string(info.param.size.h);
});

namespace {

// Full screen on 1280 x 720, 1.2 times: the game's scaler picks nearest there, so the X server
// scales the picture itself.
const screen_case server_scaled{{1280, 720}, {160, 0, 960, 720}};

// A plain window of another client over a block of the screen, outside the window manager's
// reach (override-redirect), for its life.
class covering_window {
  public:
    covering_window(int x, int y, int w, int h) {
        if (!display_) throw std::runtime_error("no X display");
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
        const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0,
                                            CopyFromParent, InputOutput, CopyFromParent,
                                            CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, window);
        XSync(display_, False);
    }
    ~covering_window() { XCloseDisplay(display_); }
    covering_window(const covering_window&) = delete;
    covering_window& operator=(const covering_window&) = delete;

  private:
    Display* display_ = XOpenDisplay(nullptr);
};

// The game in full screen on that screen, its menu shown with neither button lit.
unsigned long server_scaled_menu() {
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    if (w == 0 || !placed(w, whole(server_scaled.size))) return 0;
    xdotool("mousemove --window " + std::to_string(w) + " 0 0");
    const bool shown =
        within([&] { return pixels_off_the_scaled_menu(w, server_scaled.full) == 0; });
    return shown ? w : 0;
}

}  // namespace

// In the idle menu no frame is sent: only the game's answer to the expose paints the picture
// again where another window lay over it.
TEST(full_screen_server_scaled, the_picture_comes_back_whole_where_another_window_lay_over_it) {
    private_display screen(window_manager::openbox, server_scaled.size);
    game_process game(launch{.args = {"--fullscreen"}});
    const unsigned long w = server_scaled_menu();
    ASSERT_NE(w, 0u);
    {
        const covering_window cover(100, 100, 700, 500);
        ASSERT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, server_scaled.full) > 0; }))
            << "the other window shows";
    }
    EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, server_scaled.full) == 0; }));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(full_screen_server_scaled, both_segments_are_their_owners_only_and_none_remains_after_kill_9) {
    private_display screen(window_manager::openbox, server_scaled.size);
    game_process game(launch{.args = {"--fullscreen"}});
    ASSERT_NE(server_scaled_menu(), 0u);
    EXPECT_EQ(segment_modes(game.pid()), (std::vector<unsigned>{01600, 01600}))
        << "the window's image and the picture the server scales";
    expect_kill_leaves_no_segment(game);
}

TEST(full_screen_close, the_close_request_ends_it_with_status_0_in_full_screen_and_window) {
    const screen_case& c = screens[0];
    private_display screen(window_manager::openbox, c.size);
    for (bool back_in_window : {false, true}) {
        SCOPED_TRACE(back_in_window ? "window after F11" : "full screen");
        in_menu_and_in_game([&](bool in_game) {
            game_process game(launch{.args = {"--fullscreen"}});
            const unsigned long w = wait_for_window("Magic Bats", patience.count());
            ASSERT_NE(w, 0u);
            ASSERT_TRUE(placed(w, whole(c.size)));
            point(w, off_buttons_x, off_buttons_y, c.full);
            ASSERT_TRUE(shows_plain(w, start_button, c.full));
            if (in_game) {
                ASSERT_TRUE(start_a_game(w, c.full));
            }
            // F11 in the menu or in the middle of a game.
            if (back_in_window) {
                EXPECT_TRUE(key_to(w, "F11"));
                ASSERT_TRUE(sized(w, picture_w, picture_h));
                // The first frame in the window, the pointer still over the same spot.
                ASSERT_TRUE(in_game ? wizard_at(w, high_row) : shows_plain(w, start_button));
                point(w, play_x, low_row);
                if (in_game) {
                    EXPECT_TRUE(wizard_at(w, low_row));
                }
            }
            send_close_request(w);
            EXPECT_EQ(game.wait_exit(), 0);
            EXPECT_EQ(game.errors(), "");
        });
    }
}

TEST(scaled_window, each_form_of_scale_2_gives_a_window_twice_as_large_with_the_same_picture) {
    private_display screen(window_manager::openbox, {3840, 2160});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--scale", "2"}, {"--scale=2"}}) {
        SCOPED_TRACE(args[0]);
        game_process game(launch{.args = args});
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        EXPECT_TRUE(sized(w, 2 * picture_w, 2 * picture_h));
        const shown_at twice{0, 0, 2 * picture_w, 2 * picture_h};
        point(w, picture_w - 1, picture_h - 1, twice);
        EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, twice) == 0; }));
        point(w, start_button.middle_x, start_button.middle_y(), twice);
        EXPECT_TRUE(shows_lit(w, start_button, twice));
        point(w, exit_button.middle_x, exit_button.middle_y(), twice);
        EXPECT_TRUE(shows_lit(w, exit_button, twice));
        xdotool("click 1");
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
    }
}

TEST(scaled_window, a_scale_the_screen_cannot_hold_becomes_the_largest_that_fits) {
    const screen_size screen_of{1920, 1080};
    private_display screen(window_manager::openbox, screen_of);
    game_process game(launch{.args = {"--scale", "3"}});
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    // 1.75 times: as high as the screen leaves room for below openbox's title bar.
    EXPECT_TRUE(sized(w, 1400, 1050));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "magicbats: a " + std::to_string(3 * picture_w) + " x " +
                                 std::to_string(3 * picture_h) +
                                 " window does not fit the 1920 x "
                                 "1080 screen; using --scale 1.75\n");
}

namespace {

// The game started in its window on a 1920 x 1080 screen under each window manager.
class full_screen_key : public ::testing::TestWithParam<window_manager> {
  protected:
    const screen_case& screen_ = screens[0];
    private_display display_{GetParam(), screen_.size};
    game_process game_;
    unsigned long window_ = wait_for_window("Magic Bats", patience.count());

    bool in_window() { return sized(window_, picture_w, picture_h); }
    bool in_full_screen() { return placed(window_, whole(screen_.size)); }
    void close_the_game() {
        send_close_request(window_);
        EXPECT_EQ(game_.wait_exit(), 0);
        EXPECT_EQ(game_.errors(), "");
    }
};

}  // namespace

TEST_P(full_screen_key, held_for_a_second_switches_once) {
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(in_window());
    window_maps maps(window_);
    // The key's auto-repeat starts within the second: holding it is the test, not a wait.
    ASSERT_TRUE(within([&] { return has_keyboard_focus(window_); }));
    xdotool("keydown F11");
    std::this_thread::sleep_for(1s);
    xdotool("keyup F11");
    ASSERT_TRUE(in_full_screen());
    // Start lit under the pointer, moved after the release: the frames after it are shown, so
    // any switch the key asked for is made.
    point(window_, start_button.middle_x, start_button.middle_y(), screen_.full);
    EXPECT_TRUE(shows_lit(window_, start_button, screen_.full));
    EXPECT_EQ(maps.count(), 1);
    EXPECT_TRUE(key_to(window_, "F11"));
    EXPECT_TRUE(in_window()) << "the next press switches again";
    // The window may take its size before it is mapped again.
    EXPECT_TRUE(within([&] { return maps.count() >= 2; }));
    EXPECT_EQ(maps.count(), 2);
    close_the_game();
}

TEST_P(full_screen_key, fifty_switches_leave_the_server_no_more_pixmaps_than_two) {
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(in_window());
    // Each switch maps the window again: the next key waits for that map and for the window
    // manager to give the window the keyboard, so that it never goes to a window not yet shown.
    window_maps maps(window_);
    const auto switch_until = [&](const auto& shown) {
        const int before = maps.count();
        return key_to(window_, "F11") && shown() && within([&] { return maps.count() > before; });
    };
    const auto switch_twice = [&] {
        return switch_until([&] { return in_full_screen(); }) &&
               switch_until([&] { return in_window(); });
    };
    ASSERT_TRUE(switch_twice());
    const int after_two = pixmaps_of(window_);
    for (int n = 0; n < 24; ++n) ASSERT_TRUE(switch_twice()) << "switches " << 2 * n + 3;
    EXPECT_EQ(pixmaps_of(window_), after_two);
    close_the_game();
}

// The window manager places a window mapped anew by its own rule: the game puts it back.
TEST_P(full_screen_key, a_second_press_puts_the_window_back_where_the_player_moved_it) {
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(in_window());
    const placement opened = placement_of(window_);
    ASSERT_TRUE(xdotool("windowmove " + std::to_string(window_) + " 300 200"));
    placement moved;
    ASSERT_TRUE(within([&] {
        moved = placement_of(window_);
        return moved != opened;
    }));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(key_to(window_, "F11"));
        ASSERT_TRUE(in_full_screen());
        ASSERT_TRUE(key_to(window_, "F11"));
        EXPECT_TRUE(placed(window_, moved));
    }
    close_the_game();
}

INSTANTIATE_TEST_SUITE_P(managers, full_screen_key, ::testing::ValuesIn(window_managers),
                         [](const auto& info) { return std::string(name_of(info.param)); });
