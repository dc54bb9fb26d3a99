// End to end: the real game binary in a real window on the virtual display, driven with a real
// pointer and keyboard through xdotool, judged by what reaches the screen and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path binary = fs::absolute("magicbats");
const fs::path data = fs::absolute("Data");

// The game running as a child process, in its own working directory.
class game_process {
  public:
    explicit game_process(const fs::path& cwd, bool with_display = true) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(127);
            if (!with_display) unsetenv("DISPLAY");
            const int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~game_process() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove(errors_);
    }
    // The exit status, or -1 if it is still running after the timeout.
    int wait_exit(std::chrono::milliseconds timeout = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (status_ < 0 && std::chrono::steady_clock::now() < end) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return status_;
    }
    std::string errors() const {
        std::ifstream f(errors_);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    fs::path errors_ = fs::temp_directory_path() / ("magicbats-stderr-" + std::to_string(getpid()));
};

// A working directory with its own copy of the pictures, for tests that spoil them.
struct scratch_dir {
    fs::path path = fs::temp_directory_path() / ("magicbats-e2e-" + std::to_string(getpid()));
    explicit scratch_dir(bool with_pictures = true) {
        fs::create_directories(path);
        if (with_pictures) fs::copy(data, path / "Data");
    }
    ~scratch_dir() { fs::remove_all(path); }
};

std::string id(unsigned long window) { return std::to_string(window); }

void point(unsigned long window, int x, int y) {
    xdotool("mousemove --window " + id(window) + " " + std::to_string(x) + " " + std::to_string(y));
}

// Holds the left button long enough for a frame or two to see it.
void click(unsigned long window, int x, int y) {
    point(window, x, y);
    xdotool("mousedown 1");
    std::this_thread::sleep_for(150ms);
    xdotool("mouseup 1");
}

// Retries for a second: a capture may fall between two frames.
bool on_screen(const std::function<bool()>& seen) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (seen()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool shows(unsigned long window, const char* picture, int x, int y) {
    const image expected = read_bmp((data / picture).string());
    return on_screen([&] {
        return match(capture(window, x, y, expected.w, expected.h), expected, 0, 0) == 1.0;
    });
}

bool wizard_at(unsigned long window, int row) {
    return on_screen([&] {
        const image shot = capture(window, 0, 0, 800, 600);
        for (int frame = 1; frame <= 8; ++frame) {
            const image figure =
                read_bmp((data / ("ember" + std::to_string(frame) + ".bmp")).string());
            if (match(shot, figure, 50, row) == 1.0) return true;
        }
        return false;
    });
}

// A ball whole on screen anywhere along the launch row, right of the wizard.
bool ball_in_flight(unsigned long window, int row) {
    return on_screen([&] {
        const image shot = capture(window, 0, row, 800, 24);
        for (int frame = 1; frame <= 8; ++frame) {
            const image ball =
                read_bmp((data / ("magicball" + std::to_string(frame) + ".bmp")).string());
            for (int x = 149; x + ball.w <= 800; ++x) {
                if (match(shot, ball, x, 0) == 1.0) return true;
            }
        }
        return false;
    });
}

bool no_mask_colour(unsigned long window) {
    for (std::uint32_t p : capture(window, 0, 0, 800, 600).px) {
        if (p == mask_colour) return false;
    }
    return true;
}

}  // namespace

TEST(e2e, hovering_lights_the_right_button_and_a_click_on_exit_ends_with_status_0) {
    game_process game(fs::current_path());
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    point(w, 385, 115);
    EXPECT_TRUE(shows(w, "start2.bmp", 300, 100));
    EXPECT_TRUE(shows(w, "exit1.bmp", 300, 150));
    point(w, 385, 165);
    EXPECT_TRUE(shows(w, "start1.bmp", 300, 100));
    EXPECT_TRUE(shows(w, "exit2.bmp", 300, 150));
    point(w, 700, 500);
    EXPECT_TRUE(shows(w, "exit1.bmp", 300, 150));
    click(w, 385, 165);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(e2e, start_plays_the_wizard_follows_fire_flies_esc_returns_and_exit_ends) {
    game_process game(fs::current_path());
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    click(w, 385, 115);
    point(w, 300, 200);
    EXPECT_TRUE(wizard_at(w, 200));
    point(w, 300, 380);
    EXPECT_TRUE(wizard_at(w, 380));
    xdotool("mousedown 1");
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(ball_in_flight(w, 380 + 25));
    xdotool("mouseup 1");
    EXPECT_TRUE(no_mask_colour(w));
    point(w, 700, 500);
    xdotool("keydown Escape");
    std::this_thread::sleep_for(150ms);
    xdotool("keyup Escape");
    EXPECT_TRUE(shows(w, "start1.bmp", 300, 100));
    EXPECT_TRUE(shows(w, "exit1.bmp", 300, 150));
    click(w, 385, 165);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, the_close_button_ends_the_program_from_the_menu_and_from_a_game) {
    for (bool in_game : {false, true}) {
        SCOPED_TRACE(in_game ? "in a game" : "in the menu");
        game_process game(fs::current_path());
        const unsigned long w = wait_for_window("Magic Bats", 5000);
        ASSERT_NE(w, 0u);
        point(w, 600, 400);
        ASSERT_TRUE(shows(w, "start1.bmp", 300, 100));
        if (in_game) {
            click(w, 385, 115);
            point(w, 300, 250);
            ASSERT_TRUE(wizard_at(w, 250));
        }
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
    }
}

TEST(e2e, without_a_display_it_says_why_and_exits_with_status_1) {
    game_process game(fs::current_path(), false);
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(),
              "error: cannot start the library: no display or system driver could be started\n");
}

TEST(e2e, a_bad_picture_is_reported_before_any_window_opens) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* message;
    } cases[] = {
        {"no pictures at all", [](const fs::path& d) { fs::remove_all(d / "Data"); },
         "error: cannot read Data/menuhatter.bmp: file is missing\n"},
        {"a frame cut short",
         [](const fs::path& d) { fs::resize_file(d / "Data" / "magicball3.bmp", 100); },
         "error: cannot read Data/magicball3.bmp: file is truncated\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        c.spoil(dir.path);
        game_process game(dir.path);
        EXPECT_EQ(game.wait_exit(), 1);
        EXPECT_EQ(game.errors(), c.message);
        EXPECT_EQ(wait_for_window("Magic Bats", 0), 0u);
    }
}

TEST(e2e, a_picture_removed_while_playing_ends_the_game_cleanly_with_status_1) {
    scratch_dir dir;
    game_process game(dir.path);
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    click(w, 385, 115);
    point(w, 300, 250);
    ASSERT_TRUE(wizard_at(w, 250));
    fs::remove(dir.path / "Data" / "ember5.bmp");
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(), "error: cannot read Data/ember5.bmp: file is missing\n");
}
