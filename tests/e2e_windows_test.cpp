// End to end on Windows, under Wine: the real magicbats.exe of the Windows build on a display of
// the test's own (1920 x 1440, openbox), pointed at with the real pointer and read back from the
// window Wine makes for it, in the picture's own coordinates. The close button is asked for with
// Alt+F4.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"
#include "open_counter.h"
#include "places.h"
#include "window_picture.h"
#include "wine.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string id(unsigned long window) { return std::to_string(window); }

// The window's place and size on the screen, for a message: "X Y W H".
std::string where(unsigned long window) {
    try {
        const placement p = placement_of(window);
        return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.w) + " " +
               std::to_string(p.h);
    } catch (const x_error& e) {
        return e.what();
    }
}

const placement whole_screen{0, 0, windows_screen.w, windows_screen.h};
// Full screen shows the picture at 2.4 times over the whole screen; --scale 2 at twice its size.
const shown_at full_screen{0, 0, windows_screen.w, windows_screen.h};
const shown_at scaled_twice{0, 0, 2 * picture_w, 2 * picture_h};

bool comes_to(unsigned long window, const placement& p) {
    return within([&] { return placement_of(window) == p; }, wine_patience);
}

bool sized_as(unsigned long window, int w, int h) {
    const placement p = placement_of(window);
    return p.w == w && p.h == h;
}

bool comes_to_size(unsigned long window, int w, int h) {
    return within([&] { return sized_as(window, w, h); }, wine_patience);
}

// The pointer moved onto the button's middle at each look, so that the library sees a move even
// when it missed the one before, until the menu lights the button.
bool lit_under_pointer(unsigned long window, const button_place& b,
                       const shown_at& s = unscaled_window) {
    return within(
        [&] {
            point(window, b.middle_x, b.middle_y(), s);
            return showing(window, b.lit, b.x, b.y, s);
        },
        wine_patience);
}

// After a switch the game keeps the pointer over the same spot of the picture, so the button
// under it can show lit before any move has reached the game: the pointer goes off the buttons
// first, until the button shows plain, and then onto it.
bool lit_after_a_move(unsigned long window, const button_place& b, const shown_at& s) {
    return within(
               [&] {
                   point(window, off_buttons_x, off_buttons_y, s);
                   return showing(window, b.plain, b.x, b.y, s);
               },
               wine_patience) &&
           lit_under_pointer(window, b, s);
}

bool menu_shown(unsigned long window) {
    return within(
        [&] {
            return showing(window, start_button.plain, start_button.x, start_button.y) &&
                   showing(window, exit_button.plain, exit_button.x, exit_button.y);
        },
        wine_patience);
}

// The wizard at the pointer's row, the pointer moved there at each look.
bool wizard_follows(unsigned long window, int row) {
    return within(
        [&] {
            point(window, play_x, row);
            return wizard_showing(window, row);
        },
        wine_patience);
}

// Presses F11 and waits for the window's new place, and for its focus, which it loses for a
// moment at each switch (Wine maps it again with its new style), to have come back: a key or a
// click in that moment goes nowhere, and the window manager's answer can come late on a busy
// machine.
bool switched_to(unsigned long window, const std::function<bool()>& placed) {
    focus_changes focus(window);
    xdotool("key F11");
    return within([&] { return placed() && focus.lost_and_back(); }, wine_patience);
}

bool ball_flies(unsigned long window, int row) {
    return within([&] { return ball_showing(window, row + launch_drop); }, wine_patience);
}

// The game in a copy of the release of its own.
struct release_game {
    release_copy copy;
    wine_game game;
    explicit release_game(std::vector<std::string> args = {},
                          std::vector<std::pair<std::string, std::string>> variables = {})
        : game(wine_launch{.cwd = copy.path(), .args = args, .variables = variables}) {}
};

// Clicks Start and waits for the wizard under the pointer.
bool game_started(unsigned long window) {
    xdotool("click 1");
    return wizard_follows(window, high_row);
}

}  // namespace

TEST(windows, menu_lights_its_buttons_and_exit_ends_it) {
    wine_desktop desktop;
    release_game run;
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    point(w, off_buttons_x, off_buttons_y);
    ASSERT_TRUE(menu_shown(w)) << "the menu never showed both buttons plain";
    ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
    EXPECT_TRUE(showing(w, exit_button.plain, exit_button.x, exit_button.y))
        << "Exit lit with the pointer on Start";
    ASSERT_TRUE(lit_under_pointer(w, exit_button)) << "Exit never lit";
    EXPECT_TRUE(showing(w, start_button.plain, start_button.x, start_button.y))
        << "Start lit with the pointer on Exit";
    xdotool("click 1");
    EXPECT_EQ(run.game.end_status(), 0) << "Exit ended it";
    EXPECT_EQ(run.game.errors(), "") << "it wrote to stderr";
}

// The keyboard and mouse go before the screen, and nothing takes them back on the way out. Ended
// the other way round, the screen let go of them, the library's handlers took them back as they
// were being removed, on every exit, and under Wine that could wait for ever (once in some 400
// exits after a game). Wine's trace of DirectInput tells each acquire.
TEST(windows, exit_never_takes_the_keyboard_and_mouse_back) {
    wine_desktop desktop;
    release_game run({}, {{"WINEDEBUG", "+dinput"}});
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(lit_under_pointer(w, exit_button)) << "Exit never lit";
    const std::string so_far = run.game.errors();
    const auto before = std::count(so_far.begin(), so_far.end(), '\n');
    xdotool("click 1");
    ASSERT_EQ(run.game.end_status(), 0) << "Exit ended it";
    std::istringstream trace(run.game.errors());
    std::string line;
    for (auto n = before; n > 0; --n) std::getline(trace, line);
    int taken = 0;
    while (std::getline(trace, line))
        taken += line.find(":dinput_device_Acquire ") != std::string::npos;
    EXPECT_EQ(taken, 0) << "on its way out it took the keyboard or mouse back " << taken
                        << " times";
}

TEST(windows, a_game_follows_the_pointer_fires_and_escape_returns_to_the_menu) {
    wine_desktop desktop;
    release_game run;
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
    ASSERT_TRUE(game_started(w)) << "no wizard at the pointer's row after Start";
    xdotool("mousedown 1");
    const bool flew = ball_flies(w, high_row);
    xdotool("mouseup 1");
    ASSERT_TRUE(flew) << "no ball flew with fire held";
    ASSERT_TRUE(wizard_follows(w, low_row)) << "the wizard did not follow the pointer";
    xdotool("keydown Escape");
    const bool menu = menu_shown(w);
    xdotool("keyup Escape");
    ASSERT_TRUE(menu) << "ESC did not bring the menu back";
    ASSERT_TRUE(lit_under_pointer(w, exit_button)) << "Exit never lit";
    xdotool("click 1");
    EXPECT_EQ(run.game.end_status(), 0) << "Exit ended it";
}

TEST(windows, a_quick_click_starts_and_a_quick_escape_returns) {
    wine_desktop desktop;
    release_game run;
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
    // Press and release in one go, shorter than a frame.
    ASSERT_TRUE(game_started(w)) << "a quick click on Start started no game";
    xdotool("key Escape");
    ASSERT_TRUE(menu_shown(w)) << "a quick ESC did not bring the menu back";
    xdotool("key Escape");
    ASSERT_TRUE(lit_under_pointer(w, exit_button)) << "Exit never lit";
    xdotool("click 1");
    EXPECT_EQ(run.game.end_status(), 0) << "Exit ended it";
}

TEST(windows, the_close_button_ends_it_from_the_menu_and_from_a_game) {
    wine_desktop desktop;
    in_menu_and_in_game([](bool in_game) {
        release_game run;
        const unsigned long w = run.game.window();
        ASSERT_NE(w, 0u) << "no window";
        ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
        if (in_game) {
            ASSERT_TRUE(game_started(w)) << "no game started";
        }
        xdotool("key --clearmodifiers alt+F4");
        EXPECT_EQ(run.game.end_status(), 0) << "the close button ended it";
    });
}

namespace {

// Presses Return on the message box until the game has ended or 20 s have passed: a box just
// shown can lose the first key (seen in CI, where the game then waited in the box for good).
void close_box(wine_game& game, unsigned long box) {
    within(
        [&] {
            if (!game.running()) return true;
            xdotool("windowactivate --sync " + id(box) + " key Return");
            return game.process().wait_exit(2s) >= 0;
        },
        20s);
}

}  // namespace

namespace {

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string as_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " | ") + line;
    return "'" + text + "'";
}

// What the game wrote to stderr, as one line without its end.
std::string error_line(const wine_game& game) {
    std::string text = without_returns(game.errors());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

const std::string error_box = "Magic Bats: error";
const std::string box_heading = "Magic Bats could not go on.";

}  // namespace

// A game started from Explorer has no console: each fault ends it with a message box, asked for
// (the shortcut's --error-window) or not, whose text names it; OK closes it, status 1, the same
// line on stderr.
TEST(windows, a_missing_or_damaged_picture_or_no_data_shows_a_box_naming_it_and_status_1) {
    wine_desktop desktop;
    const std::string picture = frame_file(wizard_frames, 3);
    for (const std::string damage : {"missing", "truncated", "no-data"}) {
        SCOPED_TRACE("a " + damage + " picture");
        release_copy copy;
        const fs::path file = copy.path() / "Data" / picture;
        std::string message;
        if (damage == "missing") {
            fs::remove(file);
            message = "cannot read Data\\" + picture + ": file is missing";
        } else if (damage == "truncated") {
            write_file(file, file_bytes(file).substr(0, 100));
            message = "cannot read Data\\" + picture + ": file is truncated";
        } else {
            fs::remove_all(copy.path() / "Data");
            message =
                "cannot find the pictures: no Data folder with menuhatter.bmp in the working "
                "directory, and no folder " +
                windows_path(copy.path()) + "\\Data";
        }
        for (const std::vector<std::string>& option :
             {std::vector<std::string>{}, std::vector<std::string>{"--error-window"}}) {
            SCOPED_TRACE(option.empty() ? "without an option" : "with --error-window");
            wine_game game(wine_launch{.cwd = copy.path(), .args = option});
            const unsigned long box = game.window(error_box);
            ASSERT_NE(box, 0u) << "no message box";
            ASSERT_TRUE(game.running()) << "the game ended before the box was closed";
            const std::vector<std::string> text = window_texts(error_box);
            ASSERT_TRUE(has_line(text, box_heading) && has_line(text, message))
                << "the box says " << as_text(text);
            close_box(game, box);
            EXPECT_EQ(game.end_status(), 1) << "box closed";
            EXPECT_EQ(error_line(game), "error: " + message) << "stderr";
            if (!option.empty()) std::cout << "  " << damage << ": " << error_line(game) << "\n";
        }
    }
}

// Full screen covers the screen; the pointer is mapped onto the picture (1920 x 1440 shows it at
// 2.4 times): over Exit's place on the screen it lights Exit and a click there ends the game.
TEST(windows, full_screen_and_f11_both_ways_with_the_pointer_mapped) {
    wine_desktop desktop;
    release_game run({"--fullscreen"});
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(comes_to(w, whole_screen)) << "--fullscreen: the window is at " << where(w);
    ASSERT_TRUE(lit_under_pointer(w, exit_button, full_screen))
        << "in full screen the pointer over Exit did not light it";
    ASSERT_TRUE(switched_to(w, [&] { return sized_as(w, picture_w, picture_h); }))
        << "F11: no 800 x 600 window, " << where(w);
    ASSERT_TRUE(lit_after_a_move(w, exit_button, unscaled_window)) << "after F11 Exit never lit";
    ASSERT_TRUE(switched_to(w, [&] { return placement_of(w) == whole_screen; }))
        << "F11 again: the window is at " << where(w);
    ASSERT_TRUE(lit_after_a_move(w, exit_button, full_screen))
        << "in full screen again Exit did not light";
    xdotool("click 1");
    EXPECT_EQ(run.game.end_status(), 0) << "Exit in full screen ended it";
}

TEST(windows, scale_2_opens_a_window_twice_as_large) {
    wine_desktop desktop;
    release_game run({"--scale", "2"});
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(comes_to_size(w, scaled_twice.w, scaled_twice.h))
        << "--scale 2: the window is " << where(w);
    ASSERT_TRUE(lit_under_pointer(w, exit_button, scaled_twice))
        << "at --scale 2 the pointer over Exit did not light it";
    xdotool("click 1");
    EXPECT_EQ(run.game.end_status(), 0) << "Exit at --scale 2 ended it";
}

// The game opens its pictures on every frame: the opens of its Data folder tell whether the
// frames run.
TEST(windows, minimised_it_pauses_and_restored_it_goes_on) {
    wine_desktop desktop;
    in_menu_and_in_game([](bool in_game) {
        release_copy copy;
        open_counter opens(copy.path() / "Data");
        wine_game game(wine_launch{.cwd = copy.path()});
        const unsigned long w = game.window();
        ASSERT_NE(w, 0u) << "no window";
        ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
        if (in_game) {
            ASSERT_TRUE(game_started(w)) << "no game started";
        }
        opens.forget_so_far();
        ASSERT_GT(opens.count(2s, true), 0) << "visible, no picture was opened";
        xdotool("windowminimize --sync " + id(w));
        // A frame begun before the pause may still end: then 1.5 s without a single open.
        ASSERT_TRUE(opens.quiet(5s)) << "minimised, the frames went on";
        ASSERT_EQ(opens.count(1500ms), 0) << "minimised, pictures were opened";
        xdotool("windowactivate --sync " + id(w));
        ASSERT_GT(opens.count(3s, true), 0) << "restored, the frames did not go on";
        if (in_game) {
            ASSERT_TRUE(wizard_follows(w, low_row)) << "restored, the wizard does not follow";
            xdotool("key --clearmodifiers alt+F4");
        } else {
            ASSERT_TRUE(lit_under_pointer(w, exit_button)) << "restored, Exit never lit";
            xdotool("click 1");
        }
        EXPECT_EQ(game.end_status(), 0) << "it ended";
    });
}

namespace {

// Runs xdotool with the arguments, giving up after 10 s; true when it succeeded. Activating a
// window waits for it to take the focus, which a frozen game never does.
bool xdotool_within_10s(const std::string& args) {
    return run_command("timeout 10 xdotool " + args + " >/dev/null 2>&1").status == 0;
}

// Notepad, started in the prefix as a player's other program: a window to take the focus.
struct notepad {
    temp_folder folder{"notepad"};
    wine_game program{wine_launch{.cwd = folder.path(), .program = "notepad"}};
    const unsigned long window = program.window("Untitled - Notepad");
};

}  // namespace

// A key held as another window takes the focus: the library lets go of the key as it lets go of
// the keyboard, with the graphics lock held, while its render timer may wait for that lock.
// Many times over, in the menu and in a game, with Notepad taking the focus; the game answers.
TEST(windows, a_key_held_as_the_focus_goes_leaves_it_answering) {
    wine_desktop desktop;
    notepad other;
    ASSERT_NE(other.window, 0u) << "Notepad opened no window";
    release_game run;
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
    constexpr int times = 40;
    for (const bool in_game : {false, true}) {
        SCOPED_TRACE(in_game ? "in a game" : "in the menu");
        if (in_game) {
            ASSERT_TRUE(game_started(w)) << "no game started";
        }
        for (int n = 1; n <= times; ++n) {
            ASSERT_TRUE(xdotool_within_10s("windowactivate --sync " + id(w) +
                                           " keydown a windowactivate --sync " + id(other.window) +
                                           " keyup a"))
                << "the focus did not come back, time " << n << "; the game's threads:\n"
                << game_threads();
        }
        ASSERT_TRUE(xdotool_within_10s("windowactivate --sync " + id(w)))
            << "the game took no focus; its threads:\n"
            << game_threads();
        if (in_game) {
            ASSERT_TRUE(wizard_follows(w, low_row))
                << "after the focus went and came back " << times
                << " times with a key held, the wizard does not follow";
        } else {
            // Away from Start first: the button then lights for a move the game has just seen.
            point(w, off_buttons_x, off_buttons_y);
            ASSERT_TRUE(menu_shown(w)) << "after the focus went and came back " << times
                                       << " times with a key held, Start stayed lit";
            ASSERT_TRUE(lit_under_pointer(w, start_button))
                << "after the focus went and came back " << times
                << " times with a key held, Start never lit";
        }
    }
    xdotool("key --clearmodifiers alt+F4");
    EXPECT_EQ(run.game.end_status(), 0) << "it ended";
}

// Behind another window, Notepad with the focus, the game plays on as on Linux, in the menu and
// in a game: it opens its pictures, and the game's picture moves.
TEST(windows, behind_another_window_it_plays_on) {
    wine_desktop desktop;
    notepad other;
    ASSERT_NE(other.window, 0u) << "Notepad opened no window";
    // Small, and below wherever the window manager puts the game's window: the game stays in
    // sight, only the focus is Notepad's.
    xdotool("windowsize " + id(other.window) + " 300 200 windowmove " + id(other.window) + " 0 " +
            std::to_string(2 * picture_h));
    in_menu_and_in_game([&](bool in_game) {
        release_copy copy;
        open_counter opens(copy.path() / "Data");
        wine_game game(wine_launch{.cwd = copy.path()});
        const unsigned long w = game.window();
        ASSERT_NE(w, 0u) << "no window";
        ASSERT_TRUE(lit_under_pointer(w, start_button)) << "Start never lit";
        if (in_game) {
            ASSERT_TRUE(game_started(w)) << "no game started";
        }
        ASSERT_TRUE(xdotool_within_10s("windowactivate --sync " + id(other.window)))
            << "Notepad took no focus";
        opens.forget_so_far();
        EXPECT_FALSE(within([&] { return opens.count(200ms, true) == 0; }, 3s))
            << "behind Notepad, the frames stopped";
        ASSERT_GT(opens.count(2s, true), 0) << "behind Notepad, no picture was opened";
        if (in_game) {
            image before;
            ASSERT_TRUE(within(
                [&] {
                    before = capture(w, 0, 0, picture_w, picture_h);
                    return true;
                },
                wine_patience))
                << "no shot of the window";
            EXPECT_TRUE(
                within([&] { return capture(w, 0, 0, picture_w, picture_h).px != before.px; },
                       wine_patience))
                << "behind Notepad the game's picture stood still";
        }
        xdotool_within_10s("windowactivate --sync " + id(w));
        xdotool("key --clearmodifiers alt+F4");
        EXPECT_EQ(game.end_status(), 0) << "it ended";
    });
}

namespace {

// The lines of a text file; none if it cannot be read.
std::vector<std::string> lines_of(const fs::path& file) {
    std::istringstream text(file_bytes(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// A folder the test made in the prefix: it goes however the test ends.
struct made_in_prefix {
    fs::path path;
    ~made_in_prefix() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

// A player named in letters of no single code page: the game unpacked into a folder so named,
// its settings in an %APPDATA% so named (set for it by cmd, as Windows sets it for such a user).
// Full screen read from a settings file Notepad saved (a byte order mark, CR LF), F11's window
// written back, and a damaged picture named in its real letters, with backslashes.
TEST(windows, folders_named_in_any_letters_hold_the_game_and_its_settings) {
    wine_desktop desktop;
    const std::string player = "Иван";
    temp_folder unpacked("unpacked");
    const fs::path folder = unpacked.path() / "Игры_Ивана";
    fs::copy(windows_release(), folder, fs::copy_options::recursive);
    const made_in_prefix user{desktop.prefix.path() / "drive_c" / "users" / player};
    const fs::path settings = user.path / "AppData" / "Roaming" / "magicbats" / "settings";
    fs::create_directories(settings.parent_path());
    write_file(settings,
               "\xef\xbb\xbf"
               "fullscreen = yes\r\n");
    temp_folder elsewhere("elsewhere");
    const wine_launch how{
        .cwd = elsewhere.path(),
        .args = {"/c", "set APPDATA=C:\\users\\" + player + "\\AppData\\Roaming&& " +
                           windows_path(folder / "magicbats.exe")},
        .program = "cmd"};
    {
        wine_game game(how);
        const unsigned long w = game.window();
        ASSERT_NE(w, 0u) << "no window: " << game.errors();
        ASSERT_TRUE(comes_to(w, whole_screen))
            << "the settings' full screen was not read: " << where(w);
        ASSERT_TRUE(switched_to(w, [&] { return sized_as(w, picture_w, picture_h); }))
            << "F11: no 800 x 600 window, " << where(w);
        EXPECT_TRUE(
            within([&] { return has_line(lines_of(settings), "fullscreen = no"); }, wine_patience))
            << "F11's window not saved: " << file_bytes(settings);
        ASSERT_TRUE(lit_after_a_move(w, exit_button, unscaled_window)) << "Exit never lit";
        xdotool("click 1");
        EXPECT_EQ(game.end_status(), 0) << "Exit ended it";
        EXPECT_EQ(game.errors(), "") << "it wrote to stderr";
    }

    const std::string picture = frame_file(wizard_frames, 3);
    const fs::path file = folder / "Data" / picture;
    write_file(file, file_bytes(file).substr(0, 100));
    const std::string message =
        "cannot read " + windows_path(folder) + "\\Data\\" + picture + ": file is truncated";
    wine_game game(how);
    const unsigned long box = game.window(error_box);
    ASSERT_NE(box, 0u) << "a damaged picture: no message box; " << game.errors();
    const std::vector<std::string> text = window_texts(error_box);
    ASSERT_TRUE(has_line(text, message)) << "the box says " << as_text(text);
    close_box(game, box);
    EXPECT_EQ(game.end_status(), 1) << "a damaged picture, box closed";
    EXPECT_EQ(error_line(game), "error: " + message) << "stderr";
    std::cout << "  " << error_line(game) << "\n";
}

namespace {

// A program's manifest, its lines run together (wrestool, of icoutils, reads it out).
std::string manifest_of(const fs::path& program) {
    std::string text =
        run_command("wrestool -x --raw -t 24 " + quoted(program.string()) + " 2>/dev/null").output;
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
        text.end());
    return text;
}

bool has_match(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

bool has_text(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The Windows versions both programs say they were made for: 7, 8, 8.1, and 10 and 11.
const char* const supported_windows[] = {
    "35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
    "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"};

const std::string desktop_key = R"(HKCU\Control Panel\Desktop)";

// Wine's dots an inch (LogPixels) set in the prefix for the life of the object; then the plain
// 96 again, for the next test, however this one ends. Wine reads it as it starts: each change
// ends the prefix's programs.
class dots_an_inch {
  public:
    dots_an_inch(const wine_prefix& prefix, int dots) : prefix_(prefix) {
        set_ =
            run_command("wine reg add " + quoted(desktop_key) + " /v LogPixels /t REG_DWORD /d " +
                        std::to_string(dots) + " /f >/dev/null 2>&1")
                .status == 0;
        prefix_.end_programs();
    }
    ~dots_an_inch() {
        run_command("wine reg delete " + quoted(desktop_key) + " /v LogPixels /f >/dev/null 2>&1");
        prefix_.end_programs();
    }
    dots_an_inch(const dots_an_inch&) = delete;
    dots_an_inch& operator=(const dots_an_inch&) = delete;
    bool set() const { return set_; }

  private:
    const wine_prefix& prefix_;
    bool set_ = false;
};

}  // namespace

// The .exe's manifest, read back: per-monitor DPI awareness, the common controls 6, Windows 7 to
// 11, no administrator rights; the installer's asks for them. At 144 dots an inch (Wine's
// LogPixels, in this prefix) the game then opens its window at 1.5 times the picture.
TEST(windows, the_manifest_is_read_back_and_at_144_dpi_the_window_is_half_as_large_again) {
    const std::string manifest = manifest_of(windows_release() / "magicbats.exe");
    const std::string installer = manifest_of(windows_installer());
    ASSERT_NE(manifest, "") << "no manifest in the .exe (wrestool, of icoutils, reads it)";
    ASSERT_NE(installer, "") << "no manifest in the installer";
    EXPECT_TRUE(has_match(manifest, "<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>"))
        << "no per-monitor awareness: " << manifest;
    EXPECT_TRUE(has_match(manifest, "<dpiAware [^>]*>true/pm</dpiAware>"))
        << "no per-monitor awareness for Windows 8.1";
    EXPECT_TRUE(has_text(manifest, R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"))
        << "no common controls 6";
    EXPECT_TRUE(has_text(manifest, R"(requestedExecutionLevel level="asInvoker")"))
        << "not asInvoker";
    EXPECT_TRUE(has_text(installer, R"(requestedExecutionLevel level="requireAdministrator")"))
        << "the installer asks for no rights";
    EXPECT_TRUE(has_match(installer, "<dpiAware [^>]*>true</dpiAware>"))
        << "the installer is not DPI aware";
    for (const char* windows : supported_windows) {
        const std::string named = std::string("supportedOS Id=\"{") + windows + "}\"";
        EXPECT_TRUE(has_text(manifest, named))
            << "the .exe does not name the Windows {" << windows << "}";
        EXPECT_TRUE(has_text(installer, named))
            << "the installer does not name the Windows {" << windows << "}";
    }

    wine_desktop desktop;
    const dots_an_inch dots(desktop.prefix, 144);
    ASSERT_TRUE(dots.set()) << "LogPixels not set";
    release_game run;
    const unsigned long w = run.game.window();
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(comes_to_size(w, picture_w * 3 / 2, picture_h * 3 / 2))
        << "at 144 dots an inch the window is " << where(w);
    xdotool("key --clearmodifiers alt+F4");
    EXPECT_EQ(run.game.end_status(), 0) << "it ended";
}

namespace {

const std::string uninstall_key =
    R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\MagicBats)";

// The Uninstall key's values as `wine reg query` lists them; empty if there is no key.
command_result uninstall_entry() {
    command_result entry = run_command("wine reg query " + quoted(uninstall_key) + " 2>/dev/null");
    entry.output.erase(std::remove(entry.output.begin(), entry.output.end(), '\r'),
                       entry.output.end());
    return entry;
}

bool has_value(const std::string& entry, const std::string& pattern) {
    return std::regex_search(entry, std::regex(pattern, std::regex::multiline));
}

}  // namespace

TEST(windows, installer_installs_silently_and_the_uninstaller_leaves_nothing) {
    wine_desktop desktop;
    const fs::path drive = desktop.prefix.path() / "drive_c";
    const fs::path folder = drive / "Program Files" / "Magic Bats";
    const fs::path shortcut =
        drive / "ProgramData/Microsoft/Windows/Start Menu/Programs/Magic Bats.lnk";
    ASSERT_EQ(run_command("timeout 120 wine " + quoted(windows_installer().string()) +
                          " /S >/dev/null 2>&1")
                  .status,
              0)
        << "the installer failed";
    desktop.prefix.wait_for_programs();
    std::vector<std::string> expected = files_under(windows_release());
    expected.push_back("./uninstall.exe");
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(fs::is_directory(folder)) << "nothing installed in " << folder;
    EXPECT_EQ(files_under(folder), expected) << "installed";
    EXPECT_EQ(file_bytes(folder / "magicbats.exe"), file_bytes(windows_release() / "magicbats.exe"))
        << "the installed .exe differs";
    EXPECT_TRUE(fs::exists(shortcut)) << "no Start-menu shortcut";
    const std::string entry = uninstall_entry().output;
    for (const char* value : {"DisplayName", "DisplayVersion", "UninstallString", "DisplayIcon"})
        EXPECT_TRUE(has_value(entry, std::string("^ *") + value + " "))
            << "the Uninstall key has no " << value << ": " << entry;
    EXPECT_TRUE(has_value(entry, "DisplayVersion *REG_SZ *" WINDOWS_VERSION "$"))
        << "DisplayVersion: " << entry;

    // Started from elsewhere, as a shortcut does: the pictures beside the .exe serve.
    {
        temp_folder elsewhere("elsewhere");
        wine_game game(
            wine_launch{.cwd = elsewhere.path(), .program = (folder / "magicbats.exe").string()});
        const unsigned long w = game.window();
        ASSERT_NE(w, 0u) << "the installed game opened no window: " << game.errors();
        ASSERT_TRUE(lit_under_pointer(w, exit_button)) << "the installed game's Exit never lit";
        xdotool("click 1");
        EXPECT_EQ(game.end_status(), 0) << "the installed game ended";
    }

    ASSERT_EQ(run_command("timeout 120 wine " + quoted((folder / "uninstall.exe").string()) +
                          " /S >/dev/null 2>&1")
                  .status,
              0)
        << "the uninstaller failed";
    // The uninstaller copies itself away and runs from there: its end is the wineserver's.
    desktop.prefix.wait_for_programs();
    EXPECT_FALSE(fs::exists(folder))
        << "left behind: " << testing::PrintToString(files_under(folder));
    EXPECT_FALSE(fs::exists(shortcut)) << "the shortcut is left";
    EXPECT_NE(uninstall_entry().status, 0) << "the Uninstall key is left";
}
