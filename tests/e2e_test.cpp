// End to end: the real game binary in a real window on the virtual display, driven with a real
// pointer and keyboard through xdotool, judged by what reaches the screen and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path binary = fs::absolute("magicbats");
const fs::path data = fs::absolute("Data");

// How the game is started: where, with what around it.
struct launch {
    fs::path cwd = fs::current_path();
    fs::path program = binary;
    bool with_display = true;
    bool stderr_closed = false;
    bool sigint_ignored = false;
    fs::path home{};        // a private HOME, or the runner's
    fs::path config_dir{};  // ALLEGRO, where the library looks for its configuration
    std::vector<std::string> args{};
};

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The game running as a child process, in its own working directory.
class game_process {
  public:
    static constexpr int killed = 256;  // status_ = killed + N when signal N ended it

    explicit game_process(const launch& how = {}) {
        pid_ = fork();
        if (pid_ == 0) run_child(how);
    }
    explicit game_process(const fs::path& cwd, bool with_display = true)
        : game_process(launch{.cwd = cwd, .with_display = with_display}) {}
    ~game_process() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove(errors_);
    }
    pid_t pid() const { return pid_; }
    // The exit status, killed + N if signal N ended it, or -1 if it is still running.
    int wait_exit(std::chrono::milliseconds timeout = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (status_ < 0 && std::chrono::steady_clock::now() < end) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : killed + WTERMSIG(raw);
                core_dumped_ = WIFSIGNALED(raw) && WCOREDUMP(raw);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return status_;
    }
    bool core_dumped() const { return core_dumped_; }
    std::string errors() const {
        std::ifstream f(errors_);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
    std::string output() const {
        std::ifstream f(output_);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool core_dumped_ = false;
    fs::path errors_ = fs::temp_directory_path() / ("magicbats-stderr-" + std::to_string(getpid()));
    fs::path output_ = fs::temp_directory_path() / ("magicbats-stdout-" + std::to_string(getpid()));

    [[noreturn]] void run_child(const launch& how) {
        if (chdir(how.cwd.c_str()) != 0) _exit(127);
        if (!how.with_display) unsetenv("DISPLAY");
        if (!how.home.empty()) setenv("HOME", how.home.c_str(), 1);
        if (!how.config_dir.empty()) setenv("ALLEGRO", how.config_dir.c_str(), 1);
        // Whatever the runner ignores, the game starts as from a terminal unless asked.
        for (int s : quit_signals) signal(s, SIG_DFL);
        if (how.sigint_ignored) signal(SIGINT, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        const int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        if (how.stderr_closed) close(2);
        close(out);
        close(err);
        std::vector<char*> argv{const_cast<char*>(how.program.c_str())};
        for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(how.program.c_str(), argv.data());
        _exit(127);
    }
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

// A click as a touchpad taps it: press and release at once, between two frames.
void click(unsigned long window, int x, int y) {
    point(window, x, y);
    xdotool("click 1");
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
    return on_screen([&] { return wizard_in(capture(window, 0, 0, 800, 600), row); });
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

// The window of a freshly started game process, the menu on it.
unsigned long menu_window() {
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    if (w) point(w, 600, 400);
    return w && shows(w, "start1.bmp", 300, 100) ? w : 0;
}

// Clicks Start and waits for the wizard at the pointer row.
bool start_a_game(unsigned long w) {
    click(w, 385, 115);
    point(w, 300, 250);
    return wizard_at(w, 250);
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
    // A click before the menu runs is not the menu's: wait for it on screen.
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    click(w, 385, 115);
    point(w, 300, 200);
    EXPECT_TRUE(wizard_at(w, 200));
    point(w, 300, 380);
    EXPECT_TRUE(wizard_at(w, 380));
    xdotool("mousedown 1");
    EXPECT_TRUE(ball_in_flight(w, 380 + 25));
    xdotool("mouseup 1");
    EXPECT_TRUE(no_mask_colour(w));
    point(w, 700, 500);
    // ESC held: the menu comes back while it is still down.
    xdotool("keydown Escape");
    EXPECT_TRUE(shows(w, "start1.bmp", 300, 100));
    xdotool("keyup Escape");
    EXPECT_TRUE(shows(w, "exit1.bmp", 300, 150));
    click(w, 385, 165);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, the_close_button_ends_the_program_from_the_menu_and_from_a_game) {
    for (bool in_game : {false, true}) {
        SCOPED_TRACE(in_game ? "in a game" : "in the menu");
        game_process game(fs::current_path());
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u);
        if (in_game) {
            ASSERT_TRUE(start_a_game(w));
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
        {"an empty Data folder",
         [](const fs::path& d) {
             fs::remove_all(d / "Data");
             fs::create_directory(d / "Data");
         },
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
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    fs::remove(dir.path / "Data" / "ember5.bmp");
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(), "error: cannot read Data/ember5.bmp: file is missing\n");
}

namespace {

void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

std::string file_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

void write_file(const fs::path& p, const std::string& bytes) {
    fs::remove(p);
    std::ofstream(p, std::ios::binary) << bytes;
}

// Ways to spoil one picture of a Data folder, and the reason the game then gives.
struct spoil_case {
    const char* what;
    std::function<void(const fs::path& picture)> spoil;
    const char* reason;
};
const spoil_case spoil_cases[] = {
    {"a named pipe", [](const fs::path& p) { fs::remove(p), mkfifo(p.c_str(), 0600); },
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
    {"4096 rows tall",
     [](const fs::path& p) {
         std::string b = file_bytes(p);
         put_u32(b, 22, 4096);
         write_file(p, b);
     },
     "is larger than the 800 x 600 window"},
};

std::uint64_t cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    std::uint64_t user = 0, system = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) user = std::stoull(field);
        if (n == 15) system = std::stoull(field);
    }
    return user + system;
}

// The share of one core the process used over two seconds of wall time.
double core_share(pid_t pid) {
    const std::uint64_t before = cpu_ticks(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(cpu_ticks(pid) - before) / sysconf(_SC_CLK_TCK) / wall;
}

// Segments of SysV shared memory that the process created and that still exist.
int segments_created_by(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    int found = 0;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key, id, perms, size, creator;
        row >> key >> id >> perms >> size >> creator;
        found += creator == pid;
    }
    return found;
}

}  // namespace

TEST(e2e, a_spoiled_picture_is_refused_at_start_up_and_mid_game_without_blocking) {
    for (const spoil_case& c : spoil_cases) {
        for (bool mid_game : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (mid_game ? ", mid-game" : ", at start-up"));
            scratch_dir dir;
            const char* name = mid_game ? "ember5.bmp" : "denever4.bmp";
            if (!mid_game) c.spoil(dir.path / "Data" / name);
            game_process game(dir.path);
            if (mid_game) {
                const unsigned long w = menu_window();
                ASSERT_NE(w, 0u);
                ASSERT_TRUE(start_a_game(w));
                c.spoil(dir.path / "Data" / name);
            }
            EXPECT_EQ(game.wait_exit(), 1);
            // One line, naming the file and the reason.
            const std::string errors = game.errors();
            EXPECT_EQ(errors.rfind(std::string("error: cannot read Data/") + name + ": ", 0), 0u)
                << errors;
            EXPECT_TRUE(errors.ends_with(std::string(c.reason) + "\n")) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
    }
}

TEST(e2e, a_background_smaller_than_the_window_is_refused_before_the_window_opens) {
    scratch_dir dir;
    const fs::path background = dir.path / "Data" / "hatter1.bmp";
    std::string b = file_bytes(background);
    put_u32(b, 18, 640);
    write_file(background, b);
    game_process game(dir.path);
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(),
              "error: cannot read Data/hatter1.bmp: background 640 x 600 does not cover the 800 x "
              "600 window\n");
    EXPECT_EQ(wait_for_window("Magic Bats", 0), 0u);
}

TEST(e2e, with_stderr_closed_a_picture_lost_mid_game_still_ends_it_with_status_1) {
    scratch_dir dir;
    game_process game(launch{.cwd = dir.path, .stderr_closed = true});
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    fs::remove(dir.path / "Data" / "ember5.bmp");
    EXPECT_EQ(game.wait_exit(), 1);
}

TEST(e2e, each_quit_signal_ends_it_from_the_menu_and_from_a_game_with_128_plus_n) {
    for (int s : quit_signals) {
        for (bool in_game : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(s)) + (in_game ? " in a game" : " in the menu"));
            game_process game;
            const unsigned long w = menu_window();
            ASSERT_NE(w, 0u);
            if (in_game) {
                ASSERT_TRUE(start_a_game(w));
            }
            kill(game.pid(), s);
            EXPECT_EQ(game.wait_exit(), 128 + s);
            EXPECT_FALSE(game.core_dumped());
            EXPECT_EQ(game.errors(), "");
        }
    }
}

TEST(e2e, sigint_ignored_at_start_stays_ignored) {
    game_process game(launch{.sigint_ignored = true});
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    kill(game.pid(), SIGINT);
    // Still playing: Start lights under the pointer and starts a game.
    point(w, 385, 115);
    EXPECT_TRUE(shows(w, "start2.bmp", 300, 100));
    EXPECT_TRUE(start_a_game(w));
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
}

// The six bytes that send the library's configuration parser into an endless loop.
const std::string damaged_config = "# \xFD\x8F\xA9\x8B\x8E\x8D\n[system]\n";

TEST(e2e, a_damaged_library_configuration_is_never_read) {
    const struct {
        const char* where;
        std::function<launch(const fs::path& scratch)> place;
    } cases[] = {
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
             fs::copy_file(binary, d / "bin" / "magicbats");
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        scratch_dir dir;
        game_process game(c.place(dir.path));
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u);
        click(w, 385, 165);
        EXPECT_EQ(game.wait_exit(), 0);
    }
}

TEST(e2e, a_damaged_etc_allegro_cfg_is_never_read) {
    const fs::path system_config = "/etc/allegro.cfg";
    if (fs::exists(system_config) || access("/etc", W_OK) != 0)
        GTEST_SKIP() << "needs a writable /etc without an allegro.cfg";
    write_file(system_config, damaged_config);
    scratch_dir dir;
    game_process game(launch{.cwd = dir.path, .home = dir.path});
    const unsigned long w = menu_window();
    fs::remove(system_config);
    ASSERT_NE(w, 0u);
    click(w, 385, 165);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, after_kill_9_no_shared_memory_of_the_game_remains) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    EXPECT_EQ(segments_created_by(game.pid()), 1) << "the window's image is shared";
    kill(game.pid(), SIGKILL);
    EXPECT_EQ(game.wait_exit(), game_process::killed + SIGKILL);
    bool gone = false;
    for (int n = 0; n < 100 && !gone; ++n, std::this_thread::sleep_for(20ms))
        gone = segments_created_by(game.pid()) == 0;
    EXPECT_TRUE(gone);
}

TEST(e2e, a_quick_click_on_exit_ends_it_and_a_quick_esc_tap_ends_a_game) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    xdotool("key Escape");
    EXPECT_TRUE(shows(w, "start1.bmp", 300, 100));
    click(w, 385, 165);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, a_held_click_on_start_plays_as_before) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    point(w, 385, 115);
    xdotool("mousedown 1");
    EXPECT_TRUE(wizard_at(w, 115));
    xdotool("mouseup 1");
    kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
}

// A loose bound that only catches a spin: a loop that holds a core instead of sleeping.
TEST(e2e, waiting_for_the_next_frame_does_not_hold_a_core) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    EXPECT_LT(core_share(game.pid()), 0.5) << "in the menu";
    ASSERT_TRUE(start_a_game(w));
    xdotool("mousedown 1");
    EXPECT_LT(core_share(game.pid()), 0.5) << "in a game, fire held";
    xdotool("mouseup 1");
}

// An X error in a helper fails the test with the error's text instead of ending the runner.
TEST(x11_helpers, an_x_error_becomes_an_exception_with_its_text) {
    try {
        capture(0x7ffffff, 0, 0, 1, 1);
        FAIL() << "captured a window that does not exist";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("X error while capturing the window: Bad"),
                  std::string::npos)
            << e.what();
    }
}

TEST(painter, a_folder_it_cannot_write_is_a_clear_error_with_status_1) {
    scratch_dir dir(false);
    write_file(dir.path / "plain-file", "");
    game_process painter(launch{.program = fs::absolute("paint_pictures"),
                                .args = {(dir.path / "plain-file" / "Data").string(),
                                         (dir.path / "plain-file" / "icons").string()}});
    EXPECT_EQ(painter.wait_exit(), 1);
    EXPECT_EQ(painter.errors().rfind("paint_pictures: error: ", 0), 0u) << painter.errors();
}
