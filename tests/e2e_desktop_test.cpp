// End to end on a real desktop: a display that goes away, a window destroyed or iconified by
// others under a window manager, a failure shown to a user who started the game from a
// launcher. Each test has a display of its own; they depend on a window manager and on how soon
// things happen, so they run in the full test command and the autopkgtest, not during a
// package build.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game_process.h"
#include "open_counter.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string id(unsigned long window) { return std::to_string(window); }

const std::string lost_display_line = "error: lost the connection to the display\n";
const std::string destroyed_line = "error: the window was destroyed by another program\n";

// The server killed, again and again, half the runs in the menu and half in a game: each run
// must end within a second with the one line, never hang.
void expect_each_run_ends_when_the_server_dies(int signal, int runs) {
    std::chrono::milliseconds slowest{0};
    for (int run = 0; run < runs; ++run) {
        const bool in_game = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (in_game ? ", in a game" : ", in the menu"));
        private_display display;
        game_process game;
        ASSERT_NE(menu_or_game(in_game), 0u);
        const auto killed_at = std::chrono::steady_clock::now();
        display.kill_server(signal);
        ASSERT_EQ(game.wait_exit(1000ms), 1) << "still running a second after the display went";
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - killed_at));
        EXPECT_EQ(game.errors(), lost_display_line);
    }
    ::testing::Test::RecordProperty("slowest_exit_ms", static_cast<int>(slowest.count()));
}

}  // namespace

TEST(desktop, the_display_killed_with_term_ends_it_within_a_second_every_time) {
    expect_each_run_ends_when_the_server_dies(SIGTERM, 20);
}

TEST(desktop, the_display_killed_with_kill_ends_it_within_a_second_every_time) {
    expect_each_run_ends_when_the_server_dies(SIGKILL, 20);
}

TEST(desktop, a_window_destroyed_by_another_client_ends_it_with_one_line_and_status_1) {
    for (window_manager manager : {window_manager::none, window_manager::openbox}) {
        SCOPED_TRACE(name_of(manager));
        in_menu_and_in_game([&](bool in_game) {
            private_display display(manager);
            game_process game;
            const unsigned long w = shown_menu_window();
            ASSERT_NE(w, 0u);
            if (in_game) {
                ASSERT_TRUE(start_a_game(w));
            }
            ASSERT_TRUE(xdotool("windowclose " + id(w)));
            EXPECT_EQ(game.wait_exit(1000ms), 1);
            EXPECT_FALSE(game.core_dumped());
            EXPECT_EQ(game.errors(), destroyed_line);
        });
    }
}

namespace {

// The game under openbox in a folder of its own, its picture opens counted; the display comes
// first and goes last.
struct watched_game {
    private_display display{window_manager::openbox};
    scratch_dir dir;
    open_counter opens{dir.path / "Data"};
    game_process game{launch{.cwd = dir.path}};
    unsigned long w = 0;
};

// Shows the menu, starts a game if asked, and iconifies the window, which then opens nothing.
void open_and_iconify(watched_game& run, bool in_game) {
    run.w = shown_menu_window();
    ASSERT_NE(run.w, 0u);
    if (in_game) {
        ASSERT_TRUE(start_a_game(run.w));
    }
    ASSERT_GT(run.opens.count(patience, true), 0) << "visible, the frames open their pictures";
    ASSERT_TRUE(xdotool("windowminimize " + id(run.w)));
    ASSERT_TRUE(within([&] { return iconic(run.w); }));
    ASSERT_TRUE(run.opens.quiet(patience)) << "frames kept running while iconified";
    EXPECT_EQ(run.opens.count(1500ms), 0) << "pictures opened while iconified";
}

}  // namespace

TEST(desktop, iconified_the_menu_and_the_game_pause_and_restored_they_go_on) {
    in_menu_and_in_game([](bool in_game) {
        watched_game run;
        ASSERT_NO_FATAL_FAILURE(open_and_iconify(run, in_game));
        const unsigned long w = run.w;
        ASSERT_TRUE(xdotool("windowactivate " + id(w)));
        ASSERT_TRUE(within([&] { return !iconic(w) && viewable(w); }));
        EXPECT_GT(run.opens.count(patience, true), 0) << "restored, the frames run again";
        // Where it was: the game follows the pointer; the menu lights Start under it.
        if (in_game) {
            point(w, play_x, low_row);
            EXPECT_TRUE(wizard_at(w, low_row));
        } else {
            point(w, start_button.middle_x, start_button.middle_y());
            EXPECT_TRUE(shows_lit(w, start_button));
        }
        kill(run.game.pid(), SIGTERM);
        EXPECT_EQ(run.game.wait_exit(), 128 + SIGTERM);
    });
}

TEST(desktop, iconified_the_close_button_and_a_quit_signal_still_end_it) {
    in_menu_and_in_game([](bool in_game) {
        for (bool by_signal : {false, true}) {
            SCOPED_TRACE(by_signal ? "SIGTERM" : "the close button");
            watched_game run;
            ASSERT_NO_FATAL_FAILURE(open_and_iconify(run, in_game));
            if (by_signal) {
                kill(run.game.pid(), SIGTERM);
            } else {
                send_close_request(run.w);
            }
            EXPECT_EQ(run.game.wait_exit(1000ms), by_signal ? 128 + SIGTERM : 0);
            EXPECT_EQ(run.game.errors(), "");
        }
    });
}

// Minimised, then the window manager gone: the server maps the window again, but WM_STATE stays
// Iconic, with no one left to change it.
TEST(desktop, iconified_then_the_window_manager_gone_the_frames_go_on_and_exit_works) {
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(std::string("openbox ended with ") + strsignal(signal));
        in_menu_and_in_game([signal](bool in_game) {
            watched_game run;
            ASSERT_NO_FATAL_FAILURE(open_and_iconify(run, in_game));
            const unsigned long w = run.w;
            run.display.kill_window_manager(signal);
            ASSERT_TRUE(within([&] { return viewable(w); }));
            EXPECT_TRUE(iconic(w));
            EXPECT_GT(run.opens.count(patience, true), 0) << "shown again, the frames run again";
            if (in_game) {
                point(w, play_x, low_row);
                EXPECT_TRUE(wizard_at(w, low_row));
                EXPECT_TRUE(key_to(w, "Escape"));
            }
            point(w, start_button.middle_x, start_button.middle_y());
            EXPECT_TRUE(shows_lit(w, start_button));
            click(w, exit_button);
            EXPECT_EQ(run.game.wait_exit(), 0);
            EXPECT_EQ(run.game.errors(), "");
        });
    }
}

TEST(desktop, a_failure_is_shown_in_a_message_window_only_when_the_launcher_asks) {
    const struct {
        const char* what;
        bool asked, on_terminal, shown;
    } cases[] = {
        {"asked, standard error to a file (as from the launcher)", true, false, true},
        {"not asked", false, false, false},
        {"asked, standard error on a terminal", true, true, false},
    };
    const std::string missing = frame_file(wizard_frames, wizard_frames.frames / 2 + 1);
    const std::string message = "cannot read Data/" + missing + ": file is missing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Its own display: any message window left behind goes with it.
        private_display display;
        scratch_dir dir;
        fs::remove(dir.path / "Data" / missing);
        launch how{.cwd = dir.path, .stderr_on_terminal = c.on_terminal};
        if (c.asked) how.args = {"--error-window"};
        game_process game(how);
        EXPECT_EQ(game.wait_exit(), 1);
        if (!c.on_terminal) {
            EXPECT_EQ(game.errors(), "error: " + message + "\n");
        }
        const unsigned long shown =
            wait_for_window("Magic Bats: error", c.shown ? patience.count() : 1500);
        EXPECT_EQ(shown != 0, c.shown);
    }
}
