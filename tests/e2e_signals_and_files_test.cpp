// End to end: how the game meets its process's surroundings: quit signals, standard files
// closed, the library's configuration files, its window's shared memory.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game_process.h"
#include "thrown.h"
#include "window_picture.h"
#include "x11.h"

namespace fs = std::filesystem;

namespace {

// Where a file descriptor of a running process leads.
std::string target(pid_t pid, int fd) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
}

}  // namespace

TEST(e2e, closed_standard_files_are_reopened_on_dev_null_and_a_lost_picture_still_ends_it) {
    const std::vector<int> cases[] = {{2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(closed.size() == 1 ? "stderr closed" : "stdin, stdout and stderr closed");
        scratch_dir dir;
        game_process game(launch{.cwd = dir.path, .closed = closed});
        ASSERT_NE(menu_or_game(true), 0u);
        // Not the X connection, nor any other file the game opened.
        for (int fd : closed) EXPECT_EQ(target(game.pid(), fd), "/dev/null") << "fd " << fd;
        fs::remove(dir.path / "Data" / frame_file(wizard_frames, wizard_frames.frames));
        EXPECT_EQ(game.wait_exit(), 1);
    }
}

TEST(e2e, each_quit_signal_ends_it_from_the_menu_and_from_a_game_with_128_plus_n) {
    for (int s : quit_signals) {
        SCOPED_TRACE(strsignal(s));
        in_menu_and_in_game([s](bool in_game) {
            game_process game;
            ASSERT_NE(menu_or_game(in_game), 0u);
            kill(game.pid(), s);
            expect_ended_by_quit_signal(game, s);
        });
    }
}

TEST(e2e, sigint_ignored_at_start_stays_ignored) {
    game_process game(launch{.sigint_ignored = true});
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    kill(game.pid(), SIGINT);
    // Still playing: Start lights under the pointer and starts a game.
    point(w, start_button.middle_x, start_button.middle_y());
    EXPECT_TRUE(shows_lit(w, start_button));
    EXPECT_TRUE(start_a_game(w));
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
}

namespace {

// The six bytes that send the library's configuration parser into an endless loop.
const std::string damaged_config = "# \xFD\x8F\xA9\x8B\x8E\x8D\n[system]\n";

}  // namespace

TEST(e2e, a_damaged_library_configuration_is_never_read) {
    // Where the damaged file lies, and the game started so that it would read it there.
    const std::pair<const char*, std::function<launch(const fs::path& scratch)>> cases[] = {
        {"~/allegro.cfg",
         [](const fs::path& d) {
             fs::create_directories(d / "home");
             write_file(d / "home" / "allegro.cfg", damaged_config);
             return launch{.cwd = d, .home = d / "home"};
         }},
        {"~/.allegrorc",
         [](const fs::path& d) {
             fs::create_directories(d / "home");
             write_file(d / "home" / ".allegrorc", damaged_config);
             return launch{.cwd = d, .home = d / "home"};
         }},
        {"beside the binary",
         [](const fs::path& d) {
             fs::create_directories(d / "bin");
             fs::copy_file(game_binary(), d / "bin" / "magicbats");
             write_file(d / "bin" / "allegro.cfg", damaged_config);
             return launch{.cwd = d, .program = d / "bin" / "magicbats", .home = d};
         }},
        {"$ALLEGRO",
         [](const fs::path& d) {
             fs::create_directories(d / "config");
             write_file(d / "config" / "allegro.cfg", damaged_config);
             return launch{.cwd = d, .home = d, .config_dir = d / "config"};
         }},
    };
    for (const auto& [where, place] : cases) {
        SCOPED_TRACE(where);
        scratch_dir dir;
        game_process game(place(dir.path));
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u);
        click(w, exit_button);
        EXPECT_EQ(game.wait_exit(), 0);
    }
}

TEST(e2e, a_damaged_etc_allegro_cfg_is_never_read) {
    scratch_dir dir;
    const fs::path layers = dir.path / "etc-layers";
    fs::create_directory(layers);
    const bool had_one = fs::exists("/etc/allegro.cfg");
    if (!private_etc_allowed(layers))
        GTEST_SKIP() << "this machine allows no private mount namespace (unshare --mount), and "
                        "the machine's own /etc is never written";
    game_process game(launch{
        .cwd = dir.path, .home = dir.path, .etc_layers = layers, .etc_config = damaged_config});
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    click(w, exit_button);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(fs::exists("/etc/allegro.cfg"), had_one);
}

TEST(e2e, the_window_memory_is_its_owners_only_and_after_kill_9_none_remains) {
    game_process game;
    ASSERT_NE(menu_or_game(true), 0u);
    const std::vector<unsigned> modes = segment_modes(game.pid());
    ASSERT_EQ(modes.size(), 1u) << "the window's image is shared";
    EXPECT_EQ(modes[0] & 0777, 0600u) << "readable by others than its owner";
    expect_kill_leaves_no_segment(game);
}

// An X error in a helper fails the test with the error's text instead of ending the runner.
TEST(x11_helpers, an_x_error_becomes_an_exception_with_its_text) {
    const std::string error = thrown<x_error>([] { capture(0x7ffffff, 0, 0, 1, 1); });
    EXPECT_EQ(error.rfind("X error while capturing the window: Bad", 0), 0u) << error;
}
