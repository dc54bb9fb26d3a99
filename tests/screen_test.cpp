// End to end on large screens: the real game binary on a virtual screen of its own (1920 x 1080,
// 3840 x 2160, or two monitors side by side) under a real window manager, in full screen, in a
// scaled window, and with bad option values. Everything is judged in the picture's own coordinates,
// read back from the screen through the nearest-neighbour mapping.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "x11.h"

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path binary = fs::absolute("magicbats");
const fs::path data = fs::absolute("Data");

// Runs argv with stdio on /dev/null (stderr on `errors` when given); returns the child.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& errors = {},
            const std::function<void()>& before = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
    if (before) before();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Polls until done() holds or the time is up. An X error counts as not yet: a window being
// re-made by a mode switch cannot be captured for a moment.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const auto holds = [&] {
        try {
            return done();
        } catch (const std::runtime_error&) {
            return false;
        }
    };
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A virtual screen of the given size with a window manager on it (openbox unless named), for one
// test; DISPLAY points at it meanwhile. The window manager keeps its files in a folder of the
// test's own. Each of `randr` is an xrandr command line run before the window manager starts,
// so that it finds the monitors they make.
class private_screen {
  public:
    private_screen(int w, int h, const std::string& manager = "openbox",
                   const std::vector<std::string>& randr = {}) {
        try {
            start(w, h, manager, randr);
        } catch (...) {
            shut();
            throw;
        }
    }
    ~private_screen() { shut(); }

  private:
    pid_t xvfb_ = -1, wm_ = -1;
    fs::path home_ = fs::temp_directory_path() / ("magicbats-screen-" + std::to_string(getpid()));
    std::string old_display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";

    void start(int w, int h, const std::string& manager, const std::vector<std::string>& randr) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        const std::string size = std::to_string(w) + "x" + std::to_string(h) + "x24";
        // No reset when the last client leaves: a probe closing would drop openbox joining.
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size,
                       "-nolisten", "tcp", "-noreset"},
                      {}, [&] { close(fds[0]); });
        close(fds[1]);
        const std::string number = read_display_number(fds[0]);
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        for (const std::string& args : randr) {
            if (std::system(("xrandr " + args + " >/dev/null").c_str()) != 0)
                throw std::runtime_error("xrandr " + args + " failed");
        }
        fs::create_directories(home_);
        const std::vector<std::string> command =
            manager == "openbox" ? std::vector<std::string>{manager, "--sm-disable"}
                                 : std::vector<std::string>{manager};
        wm_ = spawn(command, home_ / "manager.log", [this] {
            for (const char* v :
                 {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
                setenv(v, home_.c_str(), 1);
        });
        if (!within(10s, window_manager_running)) {
            std::ifstream log(home_ / "manager.log");
            throw std::runtime_error(manager + " did not start: " +
                                     std::string((std::istreambuf_iterator<char>(log)), {}));
        }
    }
    void shut() {
        stop(wm_);
        stop(xvfb_);
        fs::remove_all(home_);
        setenv("DISPLAY", old_display_.c_str(), 1);
    }
    static std::string read_display_number(int fd) {
        std::string number;
        char c = 0;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') number += c;
        return number;
    }
};

// The game with the given arguments; killed if the test ends before it does.
class game_process {
  public:
    explicit game_process(std::vector<std::string> args) {
        args.insert(args.begin(), binary.string());
        pid_ = spawn(args, errors_);
    }
    ~game_process() {
        if (status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove(errors_);
    }
    pid_t pid() const { return pid_; }
    // The exit status, or -1 if it still runs after the timeout (or a signal ended it).
    int wait_exit(std::chrono::milliseconds timeout = 5000ms) {
        within(timeout, [&] {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
            return true;
        });
        return status_ == 1000 ? -1 : status_;
    }
    std::string errors() const {
        std::ifstream f(errors_);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    fs::path errors_ =
        fs::temp_directory_path() / ("magicbats-screen-err-" + std::to_string(getpid()));
};

// Where the 800 x 600 picture lies on the window: its corner and size.
struct shown_at {
    int x, y, w, h;
    // The window column and row in the middle of the span that shows picture pixel (px, py).
    int column(int px) const { return x + middle(px, w, 800); }
    int row(int py) const { return y + middle(py, h, 600); }
    // The game shows window column c as picture column c * picture / size, rounded down: so
    // pixel p spans the columns from p * size / picture up to (p + 1) * size / picture, each
    // rounded up. At 1.2 times, the middle of p's unrounded span can fall on p - 1.
    static int middle(int p, int size, int picture) {
        const int first = (p * size + picture - 1) / picture;
        const int end = ((p + 1) * size + picture - 1) / picture;
        return (first + end - 1) / 2;
    }
};

// The picture's pixels as the window shows them: each read at the middle of its span.
image unscaled(unsigned long window, const shown_at& s, int x, int y, int w, int h) {
    const int left = s.column(x), top = s.row(y);
    const image shot =
        capture(window, left, top, s.column(x + w - 1) - left + 1, s.row(y + h - 1) - top + 1);
    image out{w, h, std::vector<std::uint32_t>(w * h)};
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px)
            out.px[py * w + px] = shot.at(s.column(x + px) - left, s.row(y + py) - top);
    }
    return out;
}

bool shows(unsigned long window, const shown_at& s, const char* picture, int x, int y) {
    const image expected = read_bmp((data / picture).string());
    return within(1500ms, [&] {
        return match(unscaled(window, s, x, y, expected.w, expected.h), expected, 0, 0) == 1.0;
    });
}

// The menu with neither button lit, as the game composes it.
image menu_picture() {
    image menu = read_bmp((data / "menuhatter.bmp").string());
    const image start = read_bmp((data / "start1.bmp").string());
    const image exit = read_bmp((data / "exit1.bmp").string());
    for (const auto& [button, top] : {std::pair{&start, 100}, {&exit, 150}}) {
        for (int y = 0; y < button->h; ++y) {
            for (int x = 0; x < button->w; ++x)
                menu.px[(top + y) * menu.w + 300 + x] = button->at(x, y);
        }
    }
    return menu;
}

// Every window pixel: the picture's nearest pixel inside its place, black bars around it.
int pixels_off_the_scaled_menu(unsigned long window, const shown_at& s, int window_w,
                               int window_h) {
    const image menu = menu_picture();
    const image shot = capture(window, 0, 0, window_w, window_h);
    int wrong = 0;
    for (int y = 0; y < window_h; ++y) {
        for (int x = 0; x < window_w; ++x) {
            const bool inside = x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h;
            const std::uint32_t expected =
                inside ? menu.at((x - s.x) * 800 / s.w, (y - s.y) * 600 / s.h) : 0;
            wrong += shot.at(x, y) != expected;
        }
    }
    return wrong;
}

void point(unsigned long window, int x, int y) {
    xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
            std::to_string(y));
}

// Points at picture pixel (px, py).
void point_at(unsigned long window, const shown_at& s, int px, int py) {
    point(window, s.column(px), s.row(py));
}

bool wizard_at(unsigned long window, const shown_at& s, int row) {
    return within(1500ms, [&] { return wizard_in(unscaled(window, s, 0, 0, 800, 600), row); });
}

bool ball_in_flight(unsigned long window, const shown_at& s, int row) {
    return within(1500ms, [&] {
        const image strip = unscaled(window, s, 0, row, 800, 24);
        for (int frame = 1; frame <= 8; ++frame) {
            const image ball =
                read_bmp((data / ("magicball" + std::to_string(frame) + ".bmp")).string());
            for (int x = 149; x + ball.w <= 800; ++x) {
                if (match(strip, ball, x, 0) == 1.0) return true;
            }
        }
        return false;
    });
}

bool placed(unsigned long window, const placement& where) {
    return within(3s, [&] { return placement_of(window) == where; });
}

// The window's shared-memory segments that still exist, and whether each is its owner's only
// and marked for removal (mode 1600 in octal).
std::pair<int, bool> segments_of(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    int found = 0;
    bool private_only = true;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key, id, perms, size, creator;
        row >> key >> id >> perms >> size >> creator;
        if (creator != pid) continue;
        ++found;
        private_only = private_only && perms == 1600;
    }
    return {found, private_only};
}

struct screen_case {
    int w, h;
    shown_at full;
};
// The picture as large as the screen allows with its proportions: 1.8 and 3.6 times.
const screen_case screens[] = {{1920, 1080, {240, 0, 1440, 1080}},
                               {3840, 2160, {480, 0, 2880, 2160}}};
const shown_at unscaled_window{0, 0, 800, 600};

// Names the screen in test names and failures.
void PrintTo(const screen_case& c, std::ostream* out) { *out << c.w << " x " << c.h; }

class full_screen : public ::testing::TestWithParam<screen_case> {};

}  // namespace

TEST_P(full_screen,
       covers_the_screen_plays_under_the_scaled_pointer_and_f11_switches_back_and_forth) {
    const screen_case& c = GetParam();
    private_screen screen(c.w, c.h);
    game_process game({"--fullscreen"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(placed(w, {0, 0, c.w, c.h})) << "the window covers the screen";
    point(w, 5, 5);  // on a bar: neither button lit
    EXPECT_TRUE(within(2s, [&] { return pixels_off_the_scaled_menu(w, c.full, c.w, c.h) == 0; }));
    point_at(w, c.full, 385, 115);
    EXPECT_TRUE(shows(w, c.full, "start2.bmp", 300, 100));
    EXPECT_TRUE(shows(w, c.full, "exit1.bmp", 300, 150));
    xdotool("click 1");
    point_at(w, c.full, 300, 250);
    EXPECT_TRUE(wizard_at(w, c.full, 250));
    xdotool("mousedown 1");
    EXPECT_TRUE(ball_in_flight(w, c.full, 250 + 25));
    xdotool("mouseup 1");
    point(w, 5, 5);
    xdotool("key Escape");
    EXPECT_TRUE(shows(w, c.full, "start1.bmp", 300, 100));
    // F11: the 800 x 600 window, unscaled, with its title and class; then full screen again.
    // The pointer stays over the same spot of the picture: here the bar's corner, then Start.
    xdotool("key F11");
    EXPECT_TRUE(within(3s, [&] { return placement_of(w).w == 800 && placement_of(w).h == 600; }));
    EXPECT_EQ(wait_for_window("Magic Bats", 1000), w);
    EXPECT_TRUE(xdotool("search --classname '^magicbats$'"));
    EXPECT_TRUE(shows(w, unscaled_window, "start1.bmp", 300, 100));
    point(w, 385, 115);
    EXPECT_TRUE(shows(w, unscaled_window, "start2.bmp", 300, 100));
    xdotool("key F11");
    EXPECT_TRUE(placed(w, {0, 0, c.w, c.h}));
    EXPECT_TRUE(shows(w, c.full, "start2.bmp", 300, 100));
    point_at(w, c.full, 385, 165);
    EXPECT_TRUE(shows(w, c.full, "exit2.bmp", 300, 150));
    EXPECT_EQ(segments_of(game.pid()), std::make_pair(2, true))
        << "the window's image and the picture the server scales, both private";
    xdotool("click 1");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(screens, full_screen, ::testing::ValuesIn(screens), [](const auto& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

namespace {

// A plain window of another client over a block of the screen, outside the window manager's
// reach (override-redirect), for its life.
class covering_window {
  public:
    covering_window(int x, int y, int w, int h) {
        if (!display_) throw std::runtime_error("no X display");
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~covering_window() { XCloseDisplay(display_); }
    covering_window(const covering_window&) = delete;
    covering_window& operator=(const covering_window&) = delete;

  private:
    Display* display_ = XOpenDisplay(nullptr);
    unsigned long window_ = 0;
};

}  // namespace

// In the idle menu no frame is sent: only the game's answer to the expose paints the picture
// again where another window lay over it.
TEST(full_screen_expose, the_picture_comes_back_whole_where_another_window_lay_over_it) {
    const screen_case& c = screens[0];
    private_screen screen(c.w, c.h);
    game_process game({"--fullscreen"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(placed(w, {0, 0, c.w, c.h}));
    point(w, 5, 5);
    ASSERT_TRUE(within(2s, [&] { return pixels_off_the_scaled_menu(w, c.full, c.w, c.h) == 0; }));
    {
        const covering_window cover(100, 100, 900, 700);
        ASSERT_TRUE(within(2s, [&] { return pixels_off_the_scaled_menu(w, c.full, c.w, c.h) > 0; }))
            << "the other window shows";
    }
    EXPECT_TRUE(within(2s, [&] { return pixels_off_the_scaled_menu(w, c.full, c.w, c.h) == 0; }));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(full_screen_memory, both_segments_are_their_owners_only_and_after_kill_9_none_remains) {
    const screen_case& c = screens[0];
    private_screen screen(c.w, c.h);
    game_process game({"--fullscreen"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(placed(w, {0, 0, c.w, c.h}));
    ASSERT_TRUE(shows(w, c.full, "start1.bmp", 300, 100));
    EXPECT_EQ(segments_of(game.pid()), std::make_pair(2, true));
    kill(game.pid(), SIGKILL);
    EXPECT_EQ(game.wait_exit(), -1) << "ended by the signal";
    EXPECT_TRUE(within(2s, [&] { return segments_of(game.pid()).first == 0; }));
}

TEST(full_screen_close, the_close_request_ends_it_with_status_0_in_full_screen_and_window) {
    const screen_case& c = screens[0];
    private_screen screen(c.w, c.h);
    for (bool back_in_window : {false, true}) {
        for (bool in_game : {false, true}) {
            SCOPED_TRACE(std::string(back_in_window ? "window after F11" : "full screen") +
                         (in_game ? ", in a game" : ", in the menu"));
            game_process game({"--fullscreen"});
            const unsigned long w = wait_for_window("Magic Bats", 5000);
            ASSERT_NE(w, 0u);
            ASSERT_TRUE(placed(w, {0, 0, c.w, c.h}));
            point_at(w, c.full, 600, 400);
            ASSERT_TRUE(shows(w, c.full, "start1.bmp", 300, 100));
            if (in_game) {
                point_at(w, c.full, 385, 115);
                xdotool("click 1");
                point_at(w, c.full, 300, 250);
                ASSERT_TRUE(wizard_at(w, c.full, 250));
            }
            // F11 in the menu or in the middle of a game.
            if (back_in_window) {
                xdotool("key F11");
                ASSERT_TRUE(within(3s, [&] { return placement_of(w).w == 800; }));
                // The first frame in the window, the pointer still over the same spot.
                ASSERT_TRUE(in_game ? wizard_at(w, unscaled_window, 250)
                                    : shows(w, unscaled_window, "start1.bmp", 300, 100));
                point(w, 300, 300);
                if (in_game) {
                    EXPECT_TRUE(wizard_at(w, unscaled_window, 300));
                }
            }
            send_close_request(w);
            EXPECT_EQ(game.wait_exit(), 0);
            EXPECT_EQ(game.errors(), "");
        }
    }
}

TEST(scaled_window, scale_2_gives_a_1600_by_1200_window_with_the_same_picture) {
    private_screen screen(3840, 2160);
    game_process game({"--scale", "2"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(within(3s, [&] { return placement_of(w).w == 1600 && placement_of(w).h == 1200; }));
    const shown_at twice{0, 0, 1600, 1200};
    point(w, 1599, 1199);
    EXPECT_TRUE(within(2s, [&] { return pixels_off_the_scaled_menu(w, twice, 1600, 1200) == 0; }));
    point_at(w, twice, 385, 115);
    EXPECT_TRUE(shows(w, twice, "start2.bmp", 300, 100));
    point_at(w, twice, 385, 165);
    EXPECT_TRUE(shows(w, twice, "exit2.bmp", 300, 150));
    xdotool("click 1");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(scaled_window, a_scale_the_screen_cannot_hold_becomes_the_largest_that_fits) {
    private_screen screen(1920, 1080);
    game_process game({"--scale", "3"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(within(3s, [&] { return placement_of(w).w == 800 && placement_of(w).h == 600; }));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(),
              "magicbats: a 2400 x 1800 window does not fit the 1920 x 1080 screen; using --scale "
              "1\n");
}

TEST(options, a_bad_value_gets_the_usage_on_stderr_and_status_2) {
    const std::vector<std::string> cases[] = {
        {"--scale", "0"}, {"--scale", "5"}, {"--scale", "x"}, {"--scale", "2x"},
        {"--scale", ""},  {"--scale=-1"},   {"--scale"},      {"--fullscreen", "--scale", "9"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        game_process game(args);
        EXPECT_EQ(game.wait_exit(), 2);
        const std::string errors = game.errors();
        EXPECT_EQ(errors.rfind("magicbats: --scale takes a whole number from 1 to 4, not '", 0), 0u)
            << errors;
        EXPECT_NE(errors.find("Usage: magicbats [--fullscreen] [--scale N]"), std::string::npos);
    }
}

namespace {

// The window managers full screen is tried under: each places, decorates and fills the screen
// in its own way.
const char* const managers[] = {"openbox", "icewm"};

// The game's full screen on a monitor: its place on the desktop, and the picture's on it.
struct monitor_view {
    placement monitor;
    shown_at picture;
};
// One 3200 x 1080 screen split into two monitors side by side.
const monitor_view left_monitor{{0, 0, 1920, 1080}, {240, 0, 1440, 1080}};
const monitor_view right_monitor{{1920, 0, 1280, 1024}, {0, 32, 1280, 960}};

struct monitor_case {
    const char* name;
    bool right_primary;
    bool by_f11;  // from the window moved onto the monitor; else started with --fullscreen
    monitor_view expected;
};
const monitor_case monitor_cases[] = {
    {"started_on_the_primary_one", true, false, right_monitor},
    {"f11_from_the_right_one", false, true, right_monitor},
    {"f11_from_the_left_one", true, true, left_monitor},
};

void PrintTo(const monitor_case& c, std::ostream* out) { *out << c.name; }

// As RandR and Xinerama report them; the primary one named with a star.
std::vector<std::string> two_monitors(bool right_primary) {
    return {std::string("--setmonitor ") + (right_primary ? "" : "*") +
                "left 1920/508x1080/286+0+0 screen",
            std::string("--setmonitor ") + (right_primary ? "*" : "") +
                "right 1280/339x1024/271+1920+0 none"};
}

bool centre_on(unsigned long window, const placement& monitor) {
    const placement p = placement_of(window);
    const int x = p.x + p.w / 2, y = p.y + p.h / 2;
    return x >= monitor.x && x < monitor.x + monitor.w && y >= monitor.y &&
           y < monitor.y + monitor.h;
}

// The whole window shows the menu scaled into its place; Start lights under the pointer and a
// click on it starts a game with the wizard at the pointer's row.
void plays_on(unsigned long w, const monitor_view& v) {
    point(w, 5, 5);  // on a bar: neither button lit
    EXPECT_TRUE(within(2s, [&] {
        return pixels_off_the_scaled_menu(w, v.picture, v.monitor.w, v.monitor.h) == 0;
    }));
    point_at(w, v.picture, 385, 115);
    EXPECT_TRUE(shows(w, v.picture, "start2.bmp", 300, 100));
    xdotool("click 1");
    point_at(w, v.picture, 300, 250);
    EXPECT_TRUE(wizard_at(w, v.picture, 250));
}

using manager_and_monitor = std::tuple<const char*, monitor_case>;
class full_screen_monitor : public ::testing::TestWithParam<manager_and_monitor> {};

}  // namespace

TEST_P(full_screen_monitor, covers_the_one_monitor_the_window_is_on_at_its_size) {
    const auto& [manager, c] = GetParam();
    private_screen screen(3200, 1080, manager, two_monitors(c.right_primary));
    game_process game(c.by_f11 ? std::vector<std::string>{}
                               : std::vector<std::string>{"--fullscreen"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    if (c.by_f11) {
        ASSERT_TRUE(within(3s, [&] { return placement_of(w).w == 800; }));
        const placement& m = c.expected.monitor;
        xdotool("windowmove " + std::to_string(w) + " " + std::to_string(m.x + 100) + " " +
                std::to_string(m.y + 100));
        ASSERT_TRUE(within(3s, [&] { return centre_on(w, m); }));
        xdotool("key F11");
    }
    ASSERT_TRUE(placed(w, c.expected.monitor)) << "the window covers the monitor";
    plays_on(w, c.expected);
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(managers, full_screen_monitor,
                         ::testing::Combine(::testing::ValuesIn(managers),
                                            ::testing::ValuesIn(monitor_cases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

namespace {

// A resolution set with xrandr while the game is in full screen, and the full screen after it.
struct resolution_step {
    const char* size;
    monitor_view expected;
};
const resolution_step resolution_steps[] = {
    {"1280x720", {{0, 0, 1280, 720}, {160, 0, 960, 720}}},
    {"1920x1080", {{0, 0, 1920, 1080}, {240, 0, 1440, 1080}}},
};

class full_screen_resolution : public ::testing::TestWithParam<const char*> {};

}  // namespace

// As when a laptop is docked: the screen's size changes under the full screen, and back.
TEST_P(full_screen_resolution, follows_the_monitor_to_a_new_size_and_back_without_a_restart) {
    private_screen screen(1920, 1080, GetParam());
    game_process game({"--fullscreen"});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(placed(w, {0, 0, 1920, 1080}));
    for (const resolution_step& step : resolution_steps) {
        SCOPED_TRACE(step.size);
        const monitor_view& v = step.expected;
        // Shrinking the screen below its one output's mode, xrandr fails to light that output
        // again, yet the screen takes the size: what the game shows is judged instead.
        std::system((std::string("xrandr --fb ") + step.size + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(placed(w, v.monitor)) << "the window follows the screen";
        plays_on(w, v);
        xdotool("key Escape");
        // F11 twice: the window, then full screen again at the new size.
        xdotool("key F11");
        EXPECT_TRUE(within(3s, [&] { return placement_of(w).w == 800; }));
        xdotool("key F11");
        EXPECT_TRUE(placed(w, v.monitor)) << "F11 opens the new size";
        point(w, 5, 5);
        EXPECT_TRUE(within(2s, [&] {
            return pixels_off_the_scaled_menu(w, v.picture, v.monitor.w, v.monitor.h) == 0;
        }));
    }
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(managers, full_screen_resolution, ::testing::ValuesIn(managers),
                         [](const auto& info) { return std::string(info.param); });

namespace {

// The game's window as another client sees it: its maps, one for each graphics mode the game
// switches to, since the library unmaps the window and maps it again for each.
class window_maps {
  public:
    explicit window_maps(unsigned long window) : window_(window) {
        if (!display_) throw std::runtime_error("no X display");
        XSelectInput(display_, window_, StructureNotifyMask);
        XSync(display_, False);
    }
    ~window_maps() { XCloseDisplay(display_); }
    window_maps(const window_maps&) = delete;
    window_maps& operator=(const window_maps&) = delete;
    // The maps since the watch began.
    int count() {
        // A round trip first: every map the server has made by now is then in the queue.
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            count_ += event.type == MapNotify && event.xmap.window == window_;
        }
        return count_;
    }

  private:
    Display* display_ = XOpenDisplay(nullptr);
    unsigned long window_;
    int count_ = 0;
};

// The pixmaps the X server keeps for the client that made the window (XRes).
int pixmaps_of(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw std::runtime_error("no X display");
    int events = 0, errors = 0, clients = 0, types = 0;
    XResClient* client = nullptr;
    XResType* type = nullptr;
    int pixmaps = -1;
    if (XResQueryExtension(d, &events, &errors) && XResQueryClients(d, &clients, &client)) {
        for (int n = 0; n < clients; ++n) {
            if ((window & ~client[n].resource_mask) != client[n].resource_base) continue;
            if (!XResQueryClientResources(d, client[n].resource_base, &types, &type)) break;
            const Atom pixmap = XInternAtom(d, "PIXMAP", False);
            pixmaps = 0;
            for (int t = 0; t < types; ++t)
                if (type[t].resource_type == pixmap) pixmaps += type[t].count;
            XFree(type);
        }
        XFree(client);
    }
    XCloseDisplay(d);
    if (pixmaps < 0) throw std::runtime_error("the window's client is not on the server");
    return pixmaps;
}

const placement whole_1920{0, 0, 1920, 1080};
const shown_at full_1920{240, 0, 1440, 1080};

class full_screen_key : public ::testing::TestWithParam<const char*> {
  protected:
    private_screen screen_{1920, 1080, GetParam()};
    game_process game_{{}};
    unsigned long window_ = wait_for_window("Magic Bats", 5000);

    bool in_window() {
        return within(3s, [&] { return placement_of(window_).w == 800; });
    }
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
    // The key's auto-repeat starts within the second.
    xdotool("keydown F11");
    std::this_thread::sleep_for(1s);
    xdotool("keyup F11");
    ASSERT_TRUE(placed(window_, whole_1920));
    // Start lit under the pointer, moved after the release: the frames after it are shown, so
    // any switch the key asked for is made.
    point_at(window_, full_1920, 385, 115);
    EXPECT_TRUE(shows(window_, full_1920, "start2.bmp", 300, 100));
    EXPECT_EQ(maps.count(), 1);
    xdotool("key F11");
    EXPECT_TRUE(in_window()) << "the next press switches again";
    // The window may take its size before it is mapped again.
    EXPECT_TRUE(within(3s, [&] { return maps.count() >= 2; }));
    EXPECT_EQ(maps.count(), 2);
    close_the_game();
}

TEST_P(full_screen_key, fifty_switches_leave_the_server_no_more_pixmaps_than_two) {
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(in_window());
    const auto switch_twice = [&] {
        xdotool("key F11");
        if (!placed(window_, whole_1920)) return false;
        xdotool("key F11");
        return in_window();
    };
    ASSERT_TRUE(switch_twice());
    const int after_two = pixmaps_of(window_);
    for (int n = 0; n < 24; ++n) ASSERT_TRUE(switch_twice()) << "switches " << 2 * n + 3;
    EXPECT_EQ(pixmaps_of(window_), after_two);
    close_the_game();
}

INSTANTIATE_TEST_SUITE_P(managers, full_screen_key, ::testing::ValuesIn(managers),
                         [](const auto& info) { return std::string(info.param); });
