// End to end on the desktops players use, through Xwayland: the real game binary under a real
// compositor (mutter, as GNOME runs it, sway, weston or kwin, as KDE Plasma runs it), each started
// headless in namespaces of its own for one test. The pointer moves through XTest; decorations the
// compositor draws take no click, so the window is closed as the desktop closes it
// (_NET_CLOSE_WINDOW or its command), or by its close request where the window manager takes
// neither (weston).

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game_process.h"
#include "open_counter.h"
#include "private_compositor.h"
#include "window_picture.h"
#include "x11.h"

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <signal.h>

using namespace std::chrono_literals;

namespace {

const std::string lost_display_line = "error: lost the connection to the display\n";

// The compositors' one monitor, and the picture on it in full screen: 1.8 times.
const placement monitor{0, 0, 1920, 1080};
const shown_at full{240, 0, 1440, 1080};

void point_at(unsigned long window, int x, int y, const shown_at& s = unscaled_window) {
    move_pointer_to(window, s.column(x), s.row(y));
}

// Whether the button lights under the pointer. Until the game has set up a new graphics mode it
// may still put the pointer back where the picture had it: the pointer is moved until it lights.
bool lights(unsigned long window, const button_place& b, const shown_at& s = unscaled_window) {
    const image lit = painted(b.lit);
    return within([&] {
        point_at(window, b.middle_x, b.middle_y(), s);
        return match(picture_on(window, s, b.x, b.y, lit.w, lit.h), lit, 0, 0) == 1.0;
    });
}

// Where the server has the pointer: on the desktop, and over the window's picture through its
// mapping.
struct pointer_place {
    int root_x = -1, root_y = -1, x = -1, y = -1;
};
pointer_place pointer_over(unsigned long window, const shown_at& s) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw x_error("no X display");
    Window root = 0, child = 0;
    pointer_place p;
    int x = 0, y = 0;
    unsigned buttons = 0;
    XQueryPointer(d, window, &root, &child, &p.root_x, &p.root_y, &x, &y, &buttons);
    XCloseDisplay(d);
    p.x = (x - s.x) * picture_w / s.w;
    p.y = (y - s.y) * picture_h / s.h;
    return p;
}

// After a switch the pointer is over the same spot of the picture; or, where the server ignored
// the game's warp (Xwayland does, of a pointer outside its windows), still where it was on the
// desktop.
bool pointer_kept(unsigned long window, const shown_at& s, const button_place& spot,
                  const pointer_place& before) {
    return within([&] {
        const pointer_place now = pointer_over(window, s);
        return (now.x == spot.middle_x && now.y == spot.middle_y()) ||
               (now.root_x == before.root_x && now.root_y == before.root_y);
    });
}

// The game's window once it is shown with its menu, neither button lit; 0 if it never is.
unsigned long shown_menu(const shown_at& s = unscaled_window) {
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    if (!w || !within([&] { return viewable(w) && !iconic(w); })) return 0;
    point_at(w, off_buttons_x, off_buttons_y, s);
    return shows_plain(w, start_button, s) && shows_plain(w, exit_button, s) ? w : 0;
}

// Asks the window manager to close the window, as the desktop's close button or task switcher
// does.
void ask_the_desktop_to_close(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager, as a task switcher is
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(d, False);
    XCloseDisplay(d);
}

image whole_window(unsigned long window) {
    const placement p = placement_of(window);
    return capture(window, 0, 0, p.w, p.h);
}

// Clicks Start and waits for the wizard at the pointer's row.
bool start_playing(unsigned long window) {
    if (!lights(window, start_button) || !xdotool("click 1")) return false;
    point_at(window, play_x, high_row);
    return wizard_at(window, high_row);
}

// The bats fly across a game: its picture changes from frame to frame.
bool frames_shown(unsigned long window) {
    const image first = whole_window(window);
    return within([&] { return whole_window(window).px != first.px; });
}

}  // namespace

namespace {

class closed_by_the_desktop : public ::testing::TestWithParam<compositor> {};

}  // namespace

TEST_P(closed_by_the_desktop, shows_the_menu_lights_start_under_the_pointer_and_ends_with_0) {
    private_compositor desktop(GetParam());
    game_process game;
    const unsigned long w = shown_menu();
    ASSERT_NE(w, 0u) << desktop.log();
    EXPECT_TRUE(lights(w, start_button));
    EXPECT_TRUE(shows_plain(w, exit_button));
    ask_the_desktop_to_close(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(compositors, closed_by_the_desktop,
                         ::testing::Values(compositor::mutter, compositor::kwin),
                         [](const auto& info) { return std::string(name_of(info.param)); });

namespace {

struct minimise_case {
    compositor which;
    // GNOME keeps a minimised window mapped, only its state says that nobody sees it; KDE
    // unmaps it.
    bool stays_mapped;
};
void PrintTo(const minimise_case& c, std::ostream* out) { *out << name_of(c.which); }

class minimised_under : public ::testing::TestWithParam<minimise_case> {};

}  // namespace

// The game opens its pictures on every frame: the opens tell whether its frames run, even where
// the window is unmapped and no picture of it can be read.
TEST_P(minimised_under, a_game_stops_its_frames_and_restored_it_goes_on) {
    private_compositor desktop(GetParam().which);
    scratch_dir dir;
    open_counter opens{dir.path / "Data"};
    game_process game{launch{.cwd = dir.path}};
    const unsigned long w = shown_menu();
    ASSERT_NE(w, 0u) << desktop.log();
    ASSERT_TRUE(start_playing(w));
    ASSERT_TRUE(frames_shown(w));
    ASSERT_TRUE(xdotool("windowminimize " + std::to_string(w)));
    ASSERT_TRUE(within([&] { return iconic(w); }));
    if (GetParam().stays_mapped) {
        EXPECT_TRUE(viewable(w)) << "minimised, the window is unmapped now: this case no "
                                    "longer covers what it was written for";
    } else {
        EXPECT_TRUE(within([&] { return !viewable(w); })) << "minimised, still viewable";
    }
    ASSERT_TRUE(opens.quiet(patience)) << "the frames went on while minimised";
    const image still = GetParam().stays_mapped ? whole_window(w) : image{};
    EXPECT_EQ(opens.count(1500ms), 0) << "pictures opened while minimised";
    if (GetParam().stays_mapped) {
        EXPECT_EQ(whole_window(w).px, still.px) << "the picture moved while minimised";
    }
    ASSERT_TRUE(xdotool("windowactivate " + std::to_string(w)));
    ASSERT_TRUE(within([&] { return !iconic(w) && viewable(w); }));
    EXPECT_GT(opens.count(patience, true), 0) << "restored, the frames run again";
    EXPECT_TRUE(frames_shown(w)) << "restored, the picture moves again";
    point_at(w, play_x, low_row);
    EXPECT_TRUE(wizard_at(w, low_row));
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(compositors, minimised_under,
                         ::testing::Values(minimise_case{compositor::mutter, true},
                                           minimise_case{compositor::kwin, false}),
                         [](const auto& info) { return std::string(name_of(info.param.which)); });

// Mutter's end takes its Xwayland with it: first the windows go, then the display.
TEST(mutter, its_end_under_the_game_is_a_lost_display) {
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        in_menu_and_in_game([&](bool in_game) {
            private_compositor desktop(compositor::mutter);
            game_process game;
            const unsigned long w = shown_menu();
            ASSERT_NE(w, 0u) << desktop.log();
            if (in_game) {
                ASSERT_TRUE(start_playing(w));
            }
            desktop.kill_compositor(signal);
            EXPECT_EQ(game.wait_exit(), 1);
            EXPECT_FALSE(game.core_dumped());
            EXPECT_EQ(game.errors(), lost_display_line);
        });
    }
}

namespace {

struct f11_case {
    compositor which;
    // Whether the window manager lets a program move the window, as the player may: sway moves
    // X windows by its own command only, and puts one mapped anew in the monitor's middle.
    bool movable;
};
void PrintTo(const f11_case& c, std::ostream* out) { *out << name_of(c.which); }

class f11_under : public ::testing::TestWithParam<f11_case> {};

}  // namespace

// Each switch maps the window anew: the compositor must let go of full screen and give the
// window its own size back, where the player had it.
TEST_P(f11_under, four_switches_fill_the_monitor_and_give_the_window_back_its_size_and_place) {
    private_compositor desktop(GetParam().which);
    game_process game;
    const unsigned long w = shown_menu();
    ASSERT_NE(w, 0u) << desktop.log();
    placement plain = placement_of(w);
    if (GetParam().movable) {
        const placement opened = plain;
        ASSERT_TRUE(xdotool("windowmove " + std::to_string(w) + " 300 200"));
        ASSERT_TRUE(within([&] {
            plain = placement_of(w);
            return plain != opened;
        }));
    }
    ASSERT_TRUE(lights(w, exit_button));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pointer_place before = pointer_over(w, unscaled_window);
        ASSERT_TRUE(xdotool("key F11"));
        ASSERT_TRUE(placed(w, monitor));
        EXPECT_TRUE(pointer_kept(w, full, exit_button, before));
        // Then the picture follows the pointer wherever it is.
        EXPECT_TRUE(lights(w, start_button, full));
        before = pointer_over(w, full);
        ASSERT_TRUE(xdotool("key F11"));
        ASSERT_TRUE(placed(w, plain)) << "in a window again";
        EXPECT_TRUE(pointer_kept(w, unscaled_window, start_button, before));
        EXPECT_TRUE(lights(w, exit_button));
    }
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(compositors, f11_under,
                         ::testing::Values(f11_case{compositor::mutter, true},
                                           f11_case{compositor::sway, false},
                                           f11_case{compositor::kwin, true}),
                         [](const auto& info) { return std::string(name_of(info.param.which)); });

namespace {

struct scaled_case {
    compositor which;
    layout how;
    // The desktop's scale as X programs hear it, where they hear it.
    std::vector<std::pair<std::string, std::string>> variables;
    // A screen smaller than the picture: the window shrinks below it, with one line.
    bool shrinks;
    // The monitor's own scale: 2, or 1 where only the desktop's settings say 2 (weston).
    int monitor_scale = 2;
    // Rows at the screen's top kept for a panel that no property tells of (weston's): new
    // frames go below it, so the window is sized to fit there.
    int panel_rows = 0;
    // The lines on stderr where the window shrinks: one, or one for each fit.
    int lines = 1;
};
void PrintTo(const scaled_case& c, std::ostream* out) {
    *out << name_of(c.which) << (c.how == layout::logical ? " logical" : " physical");
}

// The monitor at 200 %.
const scaled_case scaled_cases[] = {
    // GNOME's own layout: the X screen keeps the monitor's 1920 x 1080 and X programs hear the
    // scale (GDK_SCALE): the game wants 1440 x 1080, and mutter's title bar is over it.
    {compositor::mutter, layout::physical, {{"GDK_SCALE", "2"}}, false},
    // Fractional scaling on, and sway: a 960 x 540 X screen.
    {compositor::mutter, layout::logical, {}, true},
    {compositor::sway, layout::logical, {}, true},
    // Weston's window manager states neither its frame nor a work area: a title bar and margins
    // drawn around the window, frames placed below its panel.
    {compositor::weston, layout::physical, {{"GDK_SCALE", "2"}}, false, 1, 32},
    // KDE's: a 960 x 540 X screen, and a title bar no property tells of until it is drawn: the
    // window is sized without it first, said, and shrinks once more, said again.
    {compositor::kwin, layout::logical, {}, true, 2, 0, 2},
};

const std::string picture_too_large = "magicbats: the 800 x 600 picture does not fit the ";

class scaled_desktop : public ::testing::TestWithParam<scaled_case> {};

}  // namespace

TEST_P(scaled_desktop, fits_the_window_with_its_frame_inside_the_work_area_and_lights_start) {
    const scaled_case& c = GetParam();
    private_compositor desktop(c.which, c.monitor_scale, c.how);
    game_process game(launch{.variables = c.variables});
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u) << game.errors() << desktop.log();
    // Once the window manager lets the player resize it: the frame it then draws.
    placement work, frame, window;
    const bool fits = within([&] {
        work = work_area_of_display();
        frame = visible_frame_of(w);
        window = placement_of(w);
        // A frame around the window: one read while kwin was making it was 1 x 1 at 0, 0.
        return viewable(w) && resizable(w) && lies_inside(window, frame) &&
               lies_inside(frame, work);
    });
    ASSERT_TRUE(fits) << "the frame " << text_of(frame) << " around the window " << text_of(window)
                      << " in the work area " << text_of(work);
    EXPECT_EQ(window.w * 3, window.h * 4) << text_of(window);
    EXPECT_EQ(window.w < picture_w, c.shrinks) << text_of(window);
    // A hundredth of a scale is 8 columns and 6 rows: two more would not fit.
    EXPECT_TRUE(window.w + 16 + frame.w - window.w > work.w ||
                window.h + 12 + frame.h - window.h > work.h - c.panel_rows)
        << "a larger window fits: " << text_of(window) << " framed " << text_of(frame) << " in "
        << text_of(work);
    const shown_at whole{0, 0, window.w, window.h};
    const image lit = menu_picture(&start_button);
    // The pointer stays where it was on the desktop: a window manager that moves the window
    // once more after it fits (weston, after the window shrank) takes Start away from under it.
    EXPECT_TRUE(within([&] {
        point_at(w, start_button.middle_x, start_button.middle_y(), whole);
        return pixels_off_the_scaled(w, whole, lit) == 0;
    })) << pixels_off_the_scaled(w, whole, lit)
        << " pixels off the menu with Start lit";
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    if (c.shrinks) {
        const std::string said = game.errors();
        std::istringstream each(said);
        int lines = 0;
        for (std::string line; std::getline(each, line); ++lines)
            EXPECT_EQ(line.rfind(picture_too_large, 0), 0u) << said;
        EXPECT_EQ(lines, c.lines) << said;
        const std::string last =
            "in a " + std::to_string(window.w) + " x " + std::to_string(window.h) + " window\n";
        EXPECT_TRUE(said.ends_with(last)) << "the last line names the window: " << said;
    } else {
        EXPECT_EQ(game.errors(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(at_200_percent, scaled_desktop, ::testing::ValuesIn(scaled_cases),
                         [](const auto& info) {
                             return std::string(name_of(info.param.which)) + "_" +
                                    (info.param.how == layout::logical ? "logical" : "physical");
                         });

// Sway tiles a window it may resize at will: the game's floats, 4:3, and takes a new size from
// the player (sway's resize command, as a drag with the modifier key gives), its picture fitted
// between bars; F11 there and back keeps that size, still floating.
TEST(sway, floats_the_window_at_4_by_3_and_lets_the_player_resize_it) {
    private_compositor desktop(compositor::sway);
    game_process game;
    const unsigned long w = shown_menu();
    ASSERT_NE(w, 0u) << desktop.log();
    const auto floating = [&] {
        return desktop.run_inside({"swaymsg", "[title=\"^Magic Bats$\" floating] nop"});
    };
    EXPECT_TRUE(floating()) << "tiled";
    const placement opened = placement_of(w);
    EXPECT_EQ(opened.w * 3, opened.h * 4) << text_of(opened);
    ASSERT_TRUE(within([&] { return resizable(w); })) << "its size is fixed";
    ASSERT_TRUE(
        desktop.run_inside({"swaymsg", "[title=\"^Magic Bats$\"] resize set 1000 px 600 px"}));
    placement resized;
    ASSERT_TRUE(within([&] {
        resized = placement_of(w);
        return resized.w != opened.w || resized.h != opened.h;
    }));
    const shown_at fitted = largest_place(resized.w, resized.h);
    EXPECT_GT(resized.w * 3, resized.h * 4)
        << "wider than 4:3, with bars left and right: " << text_of(resized);
    EXPECT_TRUE(within([&] { return pixels_off_the_scaled_menu(w, fitted) == 0; }))
        << pixels_off_the_scaled_menu(w, fitted) << " pixels off the menu in " << text_of(resized);
    EXPECT_TRUE(floating());
    ASSERT_TRUE(xdotool("key F11"));
    ASSERT_TRUE(placed(w, monitor));
    ASSERT_TRUE(xdotool("key F11"));
    EXPECT_TRUE(sized(w, resized.w, resized.h)) << text_of(placement_of(w));
    EXPECT_TRUE(floating()) << "tiled after full screen";
    // Moved there again while it waits, as lights() does.
    const image lit = menu_picture(&start_button);
    EXPECT_TRUE(within([&] {
        point_at(w, start_button.middle_x, start_button.middle_y(), fitted);
        return pixels_off_the_scaled(w, fitted, lit) == 0;
    })) << pixels_off_the_scaled(w, fitted, lit)
        << " pixels off the menu with Start lit";
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(sway, shows_the_menu_and_its_kill_command_ends_it_with_0) {
    private_compositor desktop(compositor::sway);
    game_process game;
    const unsigned long w = shown_menu();
    ASSERT_NE(w, 0u) << desktop.log();
    EXPECT_TRUE(lights(w, start_button));
    EXPECT_TRUE(desktop.run_inside({"swaymsg", "kill"}));
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}
