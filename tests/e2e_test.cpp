// End to end: the real game binary in a real window on the virtual display, driven with a real
// pointer and keyboard through xdotool, judged by what reaches the screen and how it exits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "layout.h"
#include "picture_table.h"
#include "temp_folder.h"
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
    std::vector<int> closed{};  // standard files closed when it starts
    int stderr_to = -1;         // a file descriptor for its standard error, instead of a file
    bool sigint_ignored = false;
    // Standard error on a terminal of its own instead of the errors file.
    bool stderr_on_terminal = false;
    fs::path home{};        // a private HOME, or the runner's
    fs::path config_dir{};  // ALLEGRO, where the library looks for its configuration
    fs::path etc_layers{};  // an empty folder: the game then sees /etc/allegro.cfg as etc_config
    std::string etc_config{};
    std::vector<std::string> args{};
};

// In this process's own mount namespace, lays a private /etc over the machine's: its files show
// through, and allegro.cfg holds config. The layers live in a tmpfs mounted on the empty folder
// layers, so the real /etc is never written and nothing stays behind when the process ends.
bool private_etc_with(const fs::path& layers, const std::string& config) {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (mount("magicbats-etc", layers.c_str(), "tmpfs", 0, "mode=0700") != 0) return false;
    const fs::path upper = layers / "upper", work = layers / "work";
    std::error_code error;
    fs::create_directory(upper, error);
    fs::create_directory(work, error);
    std::ofstream(upper / "allegro.cfg", std::ios::binary) << config;
    const std::string options =
        "lowerdir=/etc,upperdir=" + upper.string() + ",workdir=" + work.string();
    return mount("overlay", "/etc", "overlay", 0, options.c_str()) == 0;
}

// Whether this machine lets a process of the tests lay a private /etc (it needs the right to
// mount, as root has outside a locked-down container): tried in a child that then ends.
bool private_etc_allowed(const fs::path& layers) {
    const pid_t child = fork();
    if (child == 0) {
        const bool works = private_etc_with(layers, "probe") &&
                           std::ifstream("/etc/allegro.cfg").get() == 'p' &&
                           fs::exists("/etc/hosts");
        _exit(works ? 0 : 1);
    }
    int raw = 0;
    return child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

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
    // The child's standard output and error, kept until the process object ends.
    temp_folder streams_{"e2e-streams"};
    fs::path errors_ = streams_.path() / "stderr";
    fs::path output_ = streams_.path() / "stdout";

    [[noreturn]] void run_child(const launch& how) {
        if (chdir(how.cwd.c_str()) != 0) _exit(127);
        if (!how.with_display) unsetenv("DISPLAY");
        if (!how.home.empty()) setenv("HOME", how.home.c_str(), 1);
        // Its settings beside its streams: F11 writes them, and the runner's are not read.
        setenv("XDG_CONFIG_HOME", streams_.path().c_str(), 1);
        if (!how.config_dir.empty()) setenv("ALLEGRO", how.config_dir.c_str(), 1);
        if (!how.etc_layers.empty() && !private_etc_with(how.etc_layers, how.etc_config))
            _exit(126);
        // Whatever the runner ignores, the game starts as from a terminal unless asked.
        for (int s : quit_signals) signal(s, SIG_DFL);
        if (how.sigint_ignored) signal(SIGINT, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        const int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(how.stderr_to >= 0 ? how.stderr_to : err, 2);
        if (how.stderr_on_terminal) {
            const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
            if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) _exit(126);
            dup2(open(ptsname(terminal), O_RDWR | O_NOCTTY), 2);
        }
        close(out);
        close(err);
        for (int fd : how.closed) close(fd);
        std::vector<char*> argv{const_cast<char*>(how.program.c_str())};
        for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(how.program.c_str(), argv.data());
        _exit(127);
    }
};

// A working directory with its own copy of the pictures, for tests that spoil them.
struct scratch_dir {
    temp_folder folder{"e2e"};
    const fs::path& path = folder.path();
    explicit scratch_dir(bool with_pictures = true) {
        if (with_pictures) fs::copy(data, path / "Data");
    }
};

// Where the tests point at a button: its middle.
constexpr int button_middle = button_x + button_w / 2;
constexpr int start_middle = start_y + button_h / 2;
constexpr int exit_middle = exit_y + button_h / 2;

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
    return on_screen([&] { return wizard_in(capture(window, 0, 0, window_w, window_h), row); });
}

// A ball whole on screen anywhere along the launch row, right of the wizard.
bool ball_in_flight(unsigned long window, int row) {
    return on_screen([&] {
        const image shot = capture(window, 0, row, window_w, ball_side);
        constexpr animation balls = find_animation("magicball");
        for (int frame = 1; frame <= balls.frames; ++frame) {
            const std::string file = std::string(balls.name) + std::to_string(frame) + ".bmp";
            const image ball = read_bmp((data / file).string());
            for (int x = launch_x; x + ball.w <= window_w; ++x) {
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
    return w && shows(w, "start1.bmp", button_x, start_y) ? w : 0;
}

// Clicks Start and waits for the wizard at the pointer row.
bool start_a_game(unsigned long w) {
    click(w, button_middle, start_middle);
    point(w, button_x, 250);
    return wizard_at(w, 250);
}

bool no_mask_colour(unsigned long window) {
    for (std::uint32_t p : capture(window, 0, 0, window_w, window_h).px) {
        if (p == mask_colour) return false;
    }
    return true;
}

}  // namespace

TEST(e2e, hovering_lights_the_right_button_and_a_click_on_exit_ends_with_status_0) {
    game_process game(fs::current_path());
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    point(w, button_middle, start_middle);
    EXPECT_TRUE(shows(w, "start2.bmp", button_x, start_y));
    EXPECT_TRUE(shows(w, "exit1.bmp", button_x, exit_y));
    point(w, button_middle, exit_middle);
    EXPECT_TRUE(shows(w, "start1.bmp", button_x, start_y));
    EXPECT_TRUE(shows(w, "exit2.bmp", button_x, exit_y));
    point(w, 700, 500);
    EXPECT_TRUE(shows(w, "exit1.bmp", button_x, exit_y));
    click(w, button_middle, exit_middle);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(e2e, start_plays_the_wizard_follows_fire_flies_esc_returns_and_exit_ends) {
    game_process game(fs::current_path());
    // A click before the menu's first frame would be forgotten as not the menu's.
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    click(w, button_middle, start_middle);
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
    EXPECT_TRUE(shows(w, "start1.bmp", button_x, start_y));
    xdotool("keyup Escape");
    EXPECT_TRUE(shows(w, "exit1.bmp", button_x, exit_y));
    click(w, button_middle, exit_middle);
    EXPECT_EQ(game.wait_exit(), 0);
}

// Painted with the pictures, linked into the game.
extern const unsigned long magicbats_window_icon_argb[], magicbats_window_icon_argb_size;

TEST(e2e, the_window_carries_the_painted_icon_that_panels_read) {
    game_process game(fs::current_path());
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    const std::vector<unsigned long> icon = cardinal_property(w, "_NET_WM_ICON");
    EXPECT_EQ(icon, std::vector<unsigned long>(
                        magicbats_window_icon_argb,
                        magicbats_window_icon_argb + magicbats_window_icon_argb_size));
    // width, height and the pixels of each size in turn; opaque in the middle
    std::vector<unsigned long> sizes, centres;
    for (std::size_t at = 0; at + 2 <= icon.size(); at += 2 + icon[at] * icon[at + 1]) {
        sizes.push_back(icon[at]);
        EXPECT_EQ(icon[at], icon[at + 1]);
        if (at + 2 + icon[at] * icon[at + 1] <= icon.size())
            centres.push_back(icon[at + 2 + icon[at] * (icon[at + 1] / 2) + icon[at] / 2] >> 24);
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48}));
    EXPECT_EQ(centres, (std::vector<unsigned long>{255, 255, 255}));
    send_close_request(w);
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
        {"the game's Data folder with only its menu background",
         [](const fs::path& d) {
             fs::remove_all(d / "Data");
             fs::create_directory(d / "Data");
             fs::copy_file(data / "menuhatter.bmp", d / "Data" / "menuhatter.bmp");
         },
         "error: cannot read Data/start1.bmp: file is missing\n"},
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

// Replaces p in one step: a game reading the folder meanwhile finds the old file or the new one,
// never none.
void replace_with(const fs::path& p, const std::function<void(const fs::path& part)>& make) {
    const fs::path part = p.string() + ".part";
    make(part);
    fs::rename(part, p);
}

void write_file(const fs::path& p, const std::string& bytes) {
    replace_with(p, [&](const fs::path& part) { std::ofstream(part, std::ios::binary) << bytes; });
}

// Ways to spoil one picture of a Data folder, and the reason the game then gives.
struct spoil_case {
    const char* what;
    std::function<void(const fs::path& picture)> spoil;
    const char* reason;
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

// The permissions of the SysV shared-memory segments that the process created and that still
// exist.
std::vector<unsigned> segment_modes(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    std::vector<unsigned> modes;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key, id, size, creator;
        std::string perms;
        row >> key >> id >> perms >> size >> creator;
        if (creator == pid) modes.push_back(std::stoul(perms, nullptr, 8) & 0777);
    }
    return modes;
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

// Where a file descriptor of a running process leads.
std::string target(pid_t pid, int fd) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
}

TEST(e2e, closed_standard_files_are_reopened_on_dev_null_and_a_lost_picture_still_ends_it) {
    const std::vector<int> cases[] = {{2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(closed.size() == 1 ? "stderr closed" : "stdin, stdout and stderr closed");
        scratch_dir dir;
        game_process game(launch{.cwd = dir.path, .closed = closed});
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u);
        // Not the X connection, nor any other file the game opened.
        for (int fd : closed) EXPECT_EQ(target(game.pid(), fd), "/dev/null") << "fd " << fd;
        ASSERT_TRUE(start_a_game(w));
        fs::remove(dir.path / "Data" / "ember5.bmp");
        EXPECT_EQ(game.wait_exit(), 1);
    }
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
    // Everything written after the filling, until the writers are gone or for 5 s.
    std::string drain() {
        std::string all;
        char chunk[4096];
        pollfd ready{read_end, POLLIN, 0};
        while (poll(&ready, 1, 5000) == 1) {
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
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    fs::remove(dir.path / "Data" / "ember5.bmp");
    // The message waits for room in the pipe, the game still running: the window must be gone.
    bool shut = false;
    for (int n = 0; n < 250 && !shut && game.wait_exit(0ms) < 0; ++n) {
        shut = wait_for_window("Magic Bats", 0) == 0;
        if (!shut) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(shut) << "the window was still open while the message was written";
    EXPECT_EQ(game.wait_exit(0ms), -1) << "ended before writing its message";
    EXPECT_EQ(errors.drain(), "error: cannot read Data/ember5.bmp: file is missing\n");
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
    point(w, button_middle, start_middle);
    EXPECT_TRUE(shows(w, "start2.bmp", button_x, start_y));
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
        click(w, button_middle, exit_middle);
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
    click(w, button_middle, exit_middle);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(fs::exists("/etc/allegro.cfg"), had_one);
}

TEST(e2e, the_window_memory_is_its_owners_only_and_after_kill_9_none_remains) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    const std::vector<unsigned> modes = segment_modes(game.pid());
    ASSERT_EQ(modes.size(), 1u) << "the window's image is shared";
    EXPECT_EQ(modes[0], 0600u) << "readable by others than its owner";
    kill(game.pid(), SIGKILL);
    EXPECT_EQ(game.wait_exit(), game_process::killed + SIGKILL);
    bool gone = false;
    for (int n = 0; n < 100 && !gone; ++n, std::this_thread::sleep_for(20ms))
        gone = segment_modes(game.pid()).empty();
    EXPECT_TRUE(gone);
}

TEST(e2e, a_quick_click_on_exit_ends_it_and_a_quick_esc_tap_ends_a_game) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(start_a_game(w));
    xdotool("key Escape");
    EXPECT_TRUE(shows(w, "start1.bmp", button_x, start_y));
    click(w, button_middle, exit_middle);
    EXPECT_EQ(game.wait_exit(), 0);
}

TEST(e2e, a_held_click_on_start_plays_as_before) {
    game_process game;
    const unsigned long w = menu_window();
    ASSERT_NE(w, 0u);
    point(w, button_middle, start_middle);
    xdotool("mousedown 1");
    EXPECT_TRUE(wizard_at(w, start_middle));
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

// On a real desktop: a display that goes away, a window destroyed or iconified by others, a
// launcher that starts the game in a folder of its own choosing.

namespace {

// Starts a program with its standard files on /dev/null; returns its process id.
pid_t spawn(const std::vector<std::string>& argv, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (keep_fd >= 0) dup2(keep_fd, 3);
    closefrom(keep_fd >= 0 ? 4 : 3);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// A virtual display of the test's own, with a window manager if asked: the test may kill it.
// DISPLAY names it for the test and every program it starts, until it is gone.
class private_display {
  public:
    explicit private_display(bool window_manager = false) {
        if (const char* d = std::getenv("DISPLAY")) old_display_ = d;
        try {
            start_server();
            if (window_manager) start_window_manager();
        } catch (...) {
            stop();
            throw;
        }
    }
    ~private_display() { stop(); }
    void kill_server(int signal) {
        kill(server_, signal);
        waitpid(server_, nullptr, 0);
        server_ = -1;
        remove_stale_socket();
    }
    // Ends the window manager, as a crash of it would: the server maps again what it minimised.
    void kill_window_manager(int signal) {
        kill(manager_, signal);
        waitpid(manager_, nullptr, 0);
        manager_ = -1;
    }

  private:
    pid_t server_ = -1, manager_ = -1;
    std::string number_;
    std::optional<std::string> old_display_;
    fs::path wm_home_;

    void start_server() {
        int number[2];
        if (pipe2(number, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        server_ =
            spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                  number[1]);
        close(number[1]);
        number_ = read_line(number[0]);
        close(number[0]);
        if (number_.empty()) throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + number_).c_str(), 1);
    }
    // TERM lets the server remove its socket; KILL after two seconds in case it does not end.
    static void end(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int n = 0; n < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++n)
            std::this_thread::sleep_for(10ms);
        if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    void stop() {
        end(manager_);
        end(server_);
        remove_stale_socket();
        if (old_display_) {
            setenv("DISPLAY", old_display_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        if (!wm_home_.empty()) fs::remove_all(wm_home_);
    }
    // A server killed outright leaves its socket behind; it goes once nothing answers on it.
    void remove_stale_socket() {
        if (number_.empty()) return;
        const std::string path = "/tmp/.X11-unix/X" + number_;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool stale =
            probe >= 0 &&
            connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno == ECONNREFUSED;
        if (probe >= 0) close(probe);
        if (stale) fs::remove(path);
    }

    // The display's number, which Xvfb writes once it accepts connections.
    static std::string read_line(int fd) {
        std::string line;
        char c = 0;
        pollfd ready{fd, POLLIN, 0};
        while (poll(&ready, 1, 5000) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Openbox with a home of its own, so nothing of the runner's is read or written; without
    // its iconify animation, which slides the window partly off the screen, where it cannot be
    // captured.
    void start_window_manager() {
        wm_home_ = fs::temp_directory_path() / ("magicbats-wm-" + std::to_string(getpid()));
        fs::create_directories(wm_home_ / "config" / "openbox");
        std::ofstream(wm_home_ / "config" / "openbox" / "rc.xml")
            << "<openbox_config><theme><animateIconify>no</animateIconify></theme>"
               "</openbox_config>\n";
        manager_ = fork();
        if (manager_ == 0) {
            setenv("HOME", wm_home_.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (wm_home_ / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (wm_home_ / "cache").c_str(), 1);
            execlp("sh", "sh", "-c", "exec openbox >/dev/null 2>&1", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Managing once it has announced itself on the root window.
        bool managing = false;
        for (int n = 0; n < 250 && !managing; ++n, std::this_thread::sleep_for(20ms))
            managing = std::system(
                           "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | "
                           "grep -q 'window id'") == 0;
        if (!managing) throw std::runtime_error("openbox did not start");
    }
};

// Waits up to 2 s for the window manager to keep the window iconified (its WM_STATE), or to
// show it again: not iconic, and viewable.
bool iconified_becomes(unsigned long window, bool wanted) {
    const std::string iconic = "xprop -id " + id(window) + " WM_STATE 2>/dev/null | grep -q Iconic";
    const std::string viewable = "xwininfo -id " + id(window) + " | grep -q IsViewable";
    for (int n = 0; n < 100; ++n, std::this_thread::sleep_for(20ms)) {
        const bool is_iconic = std::system(iconic.c_str()) == 0;
        if (wanted ? is_iconic : !is_iconic && std::system(viewable.c_str()) == 0) return true;
    }
    return false;
}

// The menu's window once it is shown: under a window manager it is found before it is mapped,
// and a window not mapped cannot be captured.
unsigned long shown_menu_window() {
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    return w && iconified_becomes(w, false) ? menu_window() : 0;
}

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
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u);
        if (in_game) {
            ASSERT_TRUE(start_a_game(w));
        }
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
    for (bool window_manager : {false, true}) {
        for (bool in_game : {false, true}) {
            SCOPED_TRACE(std::string(window_manager ? "openbox" : "no window manager") +
                         (in_game ? ", in a game" : ", in the menu"));
            private_display display(window_manager);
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
        }
    }
}

namespace {

// Counts the opens of files in a folder, as the kernel reports them.
class open_counter {
  public:
    explicit open_counter(const fs::path& folder) {
        inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~open_counter() { close(fd_); }
    // The opens seen within span; with stop_at_first, returns at the first.
    int count(std::chrono::milliseconds span, bool stop_at_first = false) {
        const auto end = std::chrono::steady_clock::now() + span;
        int opens = 0;
        for (auto now = std::chrono::steady_clock::now(); now < end;
             now = std::chrono::steady_clock::now()) {
            pollfd ready{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
            if (poll(&ready, 1, static_cast<int>(left.count()) + 1) != 1) continue;
            alignas(inotify_event) char events[4096];
            const ssize_t got = read(fd_, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                opens += (e->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
            if (stop_at_first && opens > 0) break;
        }
        return opens;
    }
    // Waits, up to timeout, for 300 ms without an open: a frame begun before a pause ends.
    bool quiet(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (count(300ms, true) == 0) return true;
        }
        return false;
    }

  private:
    int fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
};

// Iconifies the game's window under openbox and checks that, iconified, it opens no picture;
// leaves it iconified.
void expect_iconified_opens_nothing(unsigned long w, open_counter& opens) {
    ASSERT_GT(opens.count(1000ms, true), 0) << "visible, the frames open their pictures";
    ASSERT_TRUE(xdotool("windowminimize " + id(w)));
    ASSERT_TRUE(iconified_becomes(w, true));
    ASSERT_TRUE(opens.quiet(2000ms)) << "frames kept running while iconified";
    EXPECT_EQ(opens.count(1500ms), 0) << "pictures opened while iconified";
}

// The game under openbox in a folder of its own, its picture opens counted; the display comes
// first and goes last.
struct watched_game {
    private_display display{true};
    scratch_dir dir;
    open_counter opens{dir.path / "Data"};
    game_process game{dir.path};
    unsigned long w = 0;
};

// Shows the menu, starts a game if asked, and iconifies the window, which then opens nothing.
void open_and_iconify(watched_game& run, bool in_game) {
    run.w = shown_menu_window();
    ASSERT_NE(run.w, 0u);
    if (in_game) {
        ASSERT_TRUE(start_a_game(run.w));
    }
    ASSERT_NO_FATAL_FAILURE(expect_iconified_opens_nothing(run.w, run.opens));
}

}  // namespace

TEST(desktop, iconified_the_menu_and_the_game_pause_and_restored_they_go_on) {
    for (bool in_game : {false, true}) {
        SCOPED_TRACE(in_game ? "in a game" : "in the menu");
        watched_game run;
        ASSERT_NO_FATAL_FAILURE(open_and_iconify(run, in_game));
        const unsigned long w = run.w;
        game_process& game = run.game;
        ASSERT_TRUE(xdotool("windowactivate " + id(w)));
        ASSERT_TRUE(iconified_becomes(w, false));
        EXPECT_GT(run.opens.count(1000ms, true), 0) << "restored, the frames run again";
        // Where it was: the game follows the pointer; the menu lights Start under it.
        if (in_game) {
            point(w, 300, 330);
            EXPECT_TRUE(wizard_at(w, 330));
        } else {
            point(w, 385, 115);
            EXPECT_TRUE(shows(w, "start2.bmp", 300, 100));
        }
        kill(game.pid(), SIGTERM);
        EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
    }
}

TEST(desktop, iconified_the_close_button_and_a_quit_signal_still_end_it) {
    for (bool in_game : {false, true}) {
        for (bool by_signal : {false, true}) {
            SCOPED_TRACE(std::string(in_game ? "in a game" : "in the menu") +
                         (by_signal ? ", SIGTERM" : ", the close button"));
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
    }
}

// Minimised, then the window manager gone: the server maps the window again, but WM_STATE stays
// Iconic, with no one left to change it.
TEST(desktop, iconified_then_the_window_manager_gone_the_frames_go_on_and_exit_works) {
    const std::string iconic = " WM_STATE 2>/dev/null | grep -q Iconic";
    for (int signal : {SIGTERM, SIGKILL}) {
        for (bool in_game : {false, true}) {
            SCOPED_TRACE(std::string("openbox ended with ") + strsignal(signal) +
                         (in_game ? ", in a game" : ", in the menu"));
            watched_game run;
            ASSERT_NO_FATAL_FAILURE(open_and_iconify(run, in_game));
            const unsigned long w = run.w;
            run.display.kill_window_manager(signal);
            const std::string viewable = "xwininfo -id " + id(w) + " | grep -q IsViewable";
            bool shown = false;
            for (int n = 0; n < 250 && !shown; ++n, std::this_thread::sleep_for(20ms))
                shown = std::system(viewable.c_str()) == 0;
            ASSERT_TRUE(shown) << "the server did not map the window again";
            EXPECT_EQ(std::system(("xprop -id " + id(w) + iconic).c_str()), 0);
            EXPECT_GT(run.opens.count(2000ms, true), 0) << "shown again, the frames run again";
            if (in_game) {
                point(w, 300, 330);
                EXPECT_TRUE(wizard_at(w, 330));
                xdotool("key Escape");
            }
            point(w, button_middle, start_middle);
            EXPECT_TRUE(shows(w, "start2.bmp", button_x, start_y));
            click(w, button_middle, exit_middle);
            EXPECT_EQ(run.game.wait_exit(), 0);
            EXPECT_EQ(run.game.errors(), "");
        }
    }
}

// A user's own Data folder where the launcher starts the game: the game's pictures serve.
TEST(desktop, a_data_folder_without_the_menu_background_is_not_the_games) {
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty Data folder" : "a Data folder of notes");
        scratch_dir dir(false);
        fs::create_directory(dir.path / "Data");
        if (!empty) write_file(dir.path / "Data" / "notes.txt", "not a picture\n");
        game_process game(dir.path);
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u) << game.errors();
        click(w, 385, 165);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Its own display: any message window left behind goes with it.
        private_display display;
        scratch_dir dir;
        fs::remove(dir.path / "Data" / "ember5.bmp");
        launch how{.cwd = dir.path, .stderr_on_terminal = c.on_terminal};
        if (c.asked) how.args = {"--error-window"};
        game_process game(how);
        EXPECT_EQ(game.wait_exit(), 1);
        if (!c.on_terminal) {
            EXPECT_EQ(game.errors(), "error: cannot read Data/ember5.bmp: file is missing\n");
        }
        const unsigned long message = wait_for_window("Magic Bats: error", c.shown ? 5000 : 1500);
        EXPECT_EQ(message != 0, c.shown);
        if (!message) continue;
        // The text it shows: xmessage's command line, which it puts on its window.
        FILE* command = popen(("xprop -id " + id(message) + " WM_COMMAND").c_str(), "r");
        ASSERT_NE(command, nullptr);
        char text[1024] = "";
        const std::size_t got = std::fread(text, 1, sizeof text - 1, command);
        pclose(command);
        EXPECT_NE(std::string(text, got).find("cannot read Data/ember5.bmp: file is missing"),
                  std::string::npos)
            << text;
    }
}
