// End to end: F11's choice remembered from one start to the next in the settings file, the
// command line over the file, and a bad file. The real game binary under openbox on a virtual
// screen of its own, its settings in a folder of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"

namespace fs = std::filesystem;

namespace {

const std::string header = "# Magic Bats: how it was last shown (see magicbats(6)).\n";

// Whether the file comes to hold exactly this text.
bool holds(const settings_folder& settings, const std::string& text) {
    return within([&] { return settings.read() == text; });
}

// The screens the tests run on, and a full screen over one.
const screen_size full_hd{1920, 1080}, quad_hd{2560, 1440};
placement whole(const screen_size& s) { return {0, 0, s.w, s.h}; }

// The game with these arguments, its settings in the folder.
launch with_settings(const settings_folder& settings, std::vector<std::string> args = {}) {
    return launch{.args = std::move(args), .settings_home = settings.path()};
}

void closes_with_status_0(unsigned long window, game_process& game) {
    send_close_request(window);
    EXPECT_EQ(game.wait_exit(), 0);
}

// Whether Start lights under the pointer and, clicked, the wizard follows it: the game plays.
// Pointed at again while it waits: a switch just made moves the pointer back over the spot it
// was on.
bool plays(unsigned long window, const shown_at& s) {
    const image start_lit = painted(start_button.lit);
    if (!within([&] {
            point(window, start_button.middle_x, start_button.middle_y(), s);
            return match(picture_on(window, s, 0, 0, picture_w, picture_h), start_lit,
                         start_button.x, start_button.y) == 1.0;
        }))
        return false;
    xdotool("click 1");
    return within([&] {
        point(window, play_x, high_row, s);
        return wizard_in(picture_on(window, s, 0, 0, picture_w, picture_h), high_row);
    });
}

}  // namespace

TEST(settings, f11s_choice_is_remembered_across_two_starts) {
    private_display screen(window_manager::openbox, full_hd);
    const settings_folder settings;
    {
        game_process game(with_settings(settings));
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(sized(w, picture_w, picture_h));
        EXPECT_TRUE(key_to(w, "F11"));
        EXPECT_TRUE(placed(w, whole(full_hd)));
        EXPECT_TRUE(holds(settings, header + "fullscreen = yes\n"));
        closes_with_status_0(w, game);
        EXPECT_EQ(game.errors(), "");
    }
    game_process game(with_settings(settings));
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(placed(w, whole(full_hd))) << "started in full screen";
    EXPECT_TRUE(key_to(w, "F11"));
    EXPECT_TRUE(sized(w, picture_w, picture_h));
    EXPECT_TRUE(holds(settings, header + "fullscreen = no\n"));
    closes_with_status_0(w, game);
    EXPECT_EQ(game.errors(), "");
}

TEST(settings, the_command_line_wins_over_the_file_and_is_not_written_back) {
    private_display screen(window_manager::openbox, quad_hd);
    const settings_folder settings;
    settings.write("scale = 1.5\n");
    {
        // Full screen and a 2x window asked: F11 goes to that window and writes only its choice.
        game_process game(with_settings(settings, {"--fullscreen", "--scale", "2"}));
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(placed(w, whole(quad_hd)));
        EXPECT_TRUE(key_to(w, "F11"));
        EXPECT_TRUE(sized(w, 2 * picture_w, 2 * picture_h));
        EXPECT_TRUE(holds(settings, header + "fullscreen = no\nscale = 1.5\n"));
        closes_with_status_0(w, game);
    }
    {
        // --fullscreen alone, no F11: the file stays as it is.
        const std::string before = settings.read();
        game_process game(with_settings(settings, {"--fullscreen"}));
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(placed(w, whole(quad_hd)));
        closes_with_status_0(w, game);
        EXPECT_EQ(settings.read(), before);
    }
    // No options: the file's window and scale.
    game_process game(with_settings(settings));
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(sized(w, 1200, 900));
    closes_with_status_0(w, game);
    EXPECT_EQ(game.errors(), "");
}

TEST(settings, a_bad_file_costs_one_line_and_the_defaults_and_the_game_plays) {
    private_display screen(window_manager::openbox, full_hd);
    const struct {
        const char* what;
        std::string text;
        fs::perms file_mode, folder_mode;
        int w, h;              // the first window
        std::string said;      // after the settings file's path
        bool replaced_by_f11;  // or left as it is
    } cases[] = {
        {"a bad value", "fullscreen = maybe\n", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_all, picture_w, picture_h, " is damaged at line 1; using the defaults\n",
         true},
        {"not a settings file",
         std::string("\x7f"
                     "ELF\0\1\2",
                     7),
         fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all, picture_w, picture_h,
         " is damaged: not a settings file; using the defaults\n", true},
        {"unreadable", "scale = 1.5\n", fs::perms::none, fs::perms::owner_all, picture_w, picture_h,
         ": Permission denied; using the defaults\n", false},
        {"a read-only folder", "scale = 1.5\n", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_read | fs::perms::owner_exec, 1200, 900, ": Permission denied\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const settings_folder settings;
        settings.write(c.text);
        fs::permissions(settings.file(), c.file_mode);
        fs::permissions(settings.file().parent_path(), c.folder_mode);
        launch how = with_settings(settings);
        how.root_obeys_file_modes = true;
        game_process game(how);
        const unsigned long w = wait_for_window("Magic Bats", patience.count());
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(sized(w, c.w, c.h));
        EXPECT_TRUE(key_to(w, "F11"));
        EXPECT_TRUE(placed(w, whole(full_hd)));
        EXPECT_TRUE(key_to(w, "F11"));
        ASSERT_TRUE(sized(w, c.w, c.h));
        EXPECT_TRUE(plays(w, shown_at{0, 0, c.w, c.h}));
        closes_with_status_0(w, game);
        const std::string path = settings.file().string();
        const std::string line = c.folder_mode != fs::perms::owner_all
                                     ? "magicbats: cannot save the settings in " + path
                                 : c.file_mode == fs::perms::none ? "magicbats: cannot read " + path
                                                                  : "magicbats: " + path;
        EXPECT_EQ(game.errors(), line + c.said) << "one line, even after two switches";
        fs::permissions(settings.file(), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(settings.read(), c.replaced_by_f11 ? header + "fullscreen = no\n" : c.text);
    }
}
