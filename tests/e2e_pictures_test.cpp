// End to end: the game's pictures missing, spoiled or replaced, at start-up and mid-game, and
// the folder it reads them from. Each test plays in a folder of its own with its own pictures.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "game_process.h"
#include "window_picture.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The message the game gives for a picture it cannot read.
std::string cannot_read(const std::string& file, const std::string& reason) {
    return "error: cannot read Data/" + file + ": " + reason + "\n";
}

std::string size_text(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// A frame the game loads at start-up and again in every game frame, and one it loads in a game.
const std::string bat_frame = frame_file(bat_frames, bat_frames.frames / 2);
const std::string wizard_frame = frame_file(wizard_frames, wizard_frames.frames / 2 + 1);

}  // namespace

TEST(e2e, a_bad_picture_is_reported_before_any_window_opens) {
    const std::string ball_frame = frame_file(ball_frames, ball_frames.frames / 2 - 1);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        std::string message;
    } cases[] = {
        {"the game's Data folder with only its menu background",
         [](const fs::path& d) {
             fs::remove_all(d / "Data");
             fs::create_directory(d / "Data");
             fs::copy_file(pictures_folder() / "menuhatter.bmp", d / "Data" / "menuhatter.bmp");
         },
         cannot_read(start_button.plain, "file is missing")},
        {"a frame cut short",
         [&](const fs::path& d) { fs::resize_file(d / "Data" / ball_frame, 100); },
         cannot_read(ball_frame, "file is truncated")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        c.spoil(dir.path);
        game_process game(launch{.cwd = dir.path});
        EXPECT_EQ(game.wait_exit(), 1);
        EXPECT_EQ(game.errors(), c.message);
        EXPECT_EQ(wait_for_window("Magic Bats", 0), 0u);
    }
}

TEST(e2e, a_picture_removed_while_playing_ends_the_game_cleanly_with_status_1) {
    scratch_dir dir;
    game_process game(launch{.cwd = dir.path});
    ASSERT_NE(menu_or_game(true), 0u);
    fs::remove(dir.path / "Data" / wizard_frame);
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(), cannot_read(wizard_frame, "file is missing"));
}

namespace {

// Ways to spoil one picture of a Data folder, and the reason the game then gives.
struct spoil_case {
    const char* what;
    std::function<void(const fs::path& picture)> spoil;
    std::string reason;
};
const spoil_case spoil_cases[] = {
    {"a named pipe",
     [](const fs::path& p) {
         replace_with(p, [](const fs::path& part) { mkfifo(part.c_str(), 0600); });
     },
     "not a regular file"},
    {"a 16-colour palette",
     [](const fs::path& p) {
         std::string b = file_bytes(p);
         b.erase(54 + 16 * 4, 240 * 4);
         put_u32(b, 10, 54 + 16 * 4);
         put_u32(b, 2, static_cast<std::uint32_t>(b.size()));
         write_file(p, b);
     },
     "8-bit picture with a palette of fewer than 256 colours"},
    {"a row taller than the window",
     [](const fs::path& p) {
         std::string b = file_bytes(p);
         put_u32(b, 22, picture_h + 1);
         write_file(p, b);
     },
     "is larger than the " + size_text(picture_w, picture_h) + " window"},
};

}  // namespace

TEST(e2e, a_spoiled_picture_is_refused_at_start_up_and_mid_game_without_blocking) {
    for (const spoil_case& c : spoil_cases) {
        for (bool mid_game : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (mid_game ? ", mid-game" : ", at start-up"));
            scratch_dir dir;
            const std::string name = mid_game ? wizard_frame : bat_frame;
            if (!mid_game) c.spoil(dir.path / "Data" / name);
            game_process game(launch{.cwd = dir.path});
            if (mid_game) {
                ASSERT_NE(menu_or_game(true), 0u);
                c.spoil(dir.path / "Data" / name);
            }
            EXPECT_EQ(game.wait_exit(), 1);
            // One line, naming the file and the reason.
            const std::string errors = game.errors();
            EXPECT_EQ(errors.rfind("error: cannot read Data/" + name + ": ", 0), 0u) << errors;
            EXPECT_TRUE(errors.ends_with(c.reason + "\n")) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
    }
}

TEST(e2e, a_background_a_column_narrower_than_the_window_is_refused_before_the_window_opens) {
    scratch_dir dir;
    const fs::path background = dir.path / "Data" / "hatter1.bmp";
    std::string b = file_bytes(background);
    put_u32(b, 18, picture_w - 1);
    write_file(background, b);
    game_process game(launch{.cwd = dir.path});
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(),
              cannot_read("hatter1.bmp", "background " + size_text(picture_w - 1, picture_h) +
                                             " does not cover the " +
                                             size_text(picture_w, picture_h) + " window"));
    EXPECT_EQ(wait_for_window("Magic Bats", 0), 0u);
}

namespace {

// A pipe with its buffer full: a write to it waits until the test reads.
struct full_pipe {
    int read_end = -1, write_end = -1;
    full_pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        read_end = ends[0];
        write_end = ends[1];
        fcntl(write_end, F_SETFL, O_NONBLOCK);
        while (write(write_end, "x", 1) == 1) {
        }
        fcntl(write_end, F_SETFL, 0);
    }
    ~full_pipe() {
        close_writer();
        close(read_end);
    }
    void close_writer() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
    // Everything written after the filling, until the writers are gone or patience runs out.
    std::string drain() {
        std::string all;
        char chunk[4096];
        pollfd ready{read_end, POLLIN, 0};
        while (poll(&ready, 1, static_cast<int>(patience.count())) == 1) {
            const ssize_t n = read(read_end, chunk, sizeof chunk);
            if (n <= 0) break;
            all.append(chunk, static_cast<std::size_t>(n));
        }
        return all.substr(std::min(all.size(), all.find_first_not_of('x')));
    }
};

}  // namespace

TEST(e2e, a_picture_lost_mid_game_is_reported_once_the_window_is_shut) {
    scratch_dir dir;
    full_pipe errors;
    game_process game(launch{.cwd = dir.path, .stderr_to = errors.write_end});
    errors.close_writer();
    ASSERT_NE(menu_or_game(true), 0u);
    fs::remove(dir.path / "Data" / wizard_frame);
    // The message waits for room in the pipe, the game still running: the window must be gone.
    EXPECT_TRUE(within([&] { return wait_for_window("Magic Bats", 0) == 0; }))
        << "the window was still open while the message was written";
    EXPECT_EQ(game.wait_exit(0ms), -1) << "ended before writing its message";
    EXPECT_EQ(errors.drain(), cannot_read(wizard_frame, "file is missing"));
    EXPECT_EQ(game.wait_exit(), 1);
}

// A user's own Data folder where the launcher starts the game: the game's pictures serve.
TEST(e2e, a_data_folder_without_the_menu_background_is_not_the_games) {
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty Data folder" : "a Data folder of notes");
        scratch_dir dir(false);
        fs::create_directory(dir.path / "Data");
        if (!empty) write_file(dir.path / "Data" / "notes.txt", "not a picture\n");
        game_process game(launch{.cwd = dir.path});
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u) << game.errors();
        click(w, exit_button);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
    }
}
