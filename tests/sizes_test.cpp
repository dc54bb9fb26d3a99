// End to end: the window's size on today's screens, with and without a scale the desktop
// declares, and F11's choice remembered from one start to the next in the settings file. The
// real game binary on a virtual screen of its own, its settings in a folder of the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path binary = fs::absolute("magicbats");

// Polls until done() holds or five seconds have passed; an X error counts as not yet.
bool within(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        try {
            if (done()) return true;
        } catch (const std::runtime_error&) {
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

using environment = std::vector<std::pair<std::string, std::string>>;

// Runs argv with stdio on /dev/null, stderr on `errors` when given; returns the child.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& errors = {},
            const environment& variables = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A virtual screen of the given size for one test, with openbox when asked, and no reset when
// a client leaves (which would drop the resources xrdb set); DISPLAY points at it meanwhile.
class private_screen {
  public:
    private_screen(int w, int h, bool window_manager) {
        try {
            start(w, h, window_manager);
        } catch (...) {
            shut();
            throw;
        }
    }
    ~private_screen() { shut(); }

  private:
    pid_t xvfb_ = -1, wm_ = -1;
    temp_folder home_{"sizes-wm"};
    std::string old_display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";

    void start(int w, int h, bool window_manager) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        xvfb_ =
            spawn({"sh", "-c",
                   "exec Xvfb -displayfd " + std::to_string(fds[1]) + " -screen 0 " +
                       std::to_string(w) + "x" + std::to_string(h) + "x24 -nolisten tcp -noreset"});
        close(fds[1]);
        std::string number;
        char c = 0;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        if (!window_manager) return;
        const std::string home = home_.path().string();
        wm_ = spawn({"openbox", "--sm-disable"}, {},
                    {{"HOME", home}, {"XDG_CONFIG_HOME", home}, {"XDG_CACHE_HOME", home}});
        if (!within(window_manager_running)) throw std::runtime_error("openbox did not start");
    }
    void shut() {
        stop(wm_);
        stop(xvfb_);
        setenv("DISPLAY", old_display_.c_str(), 1);
    }
};

// Sets the server's resources as a desktop does (xrdb); none for an empty text.
void set_resources(const std::string& text) {
    ASSERT_EQ(std::system("xrdb -remove"), 0);
    if (text.empty()) return;
    FILE* xrdb = popen("xrdb -nocpp -merge", "w");
    ASSERT_NE(xrdb, nullptr);
    std::fputs((text + "\n").c_str(), xrdb);
    ASSERT_EQ(pclose(xrdb), 0);
}

// A folder of the test's own for the game's settings (XDG_CONFIG_HOME); whatever a case did to
// its permissions, it goes.
class config_home {
  public:
    fs::path file() const { return folder_.path() / "magicbats" / "settings"; }
    fs::path path() const { return folder_.path(); }
    void write(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string read() const {
        std::ifstream f(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
    ~config_home() {
        std::error_code ignored;
        for (const fs::path& p : {file().parent_path(), file()})
            fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

  private:
    temp_folder folder_{"sizes-config"};
};

const std::string header = "# Magic Bats: how it was last shown (see magicbats(6)).\n";

// The game with these arguments and variables, its settings in `config`. Under root, whom file
// modes do not stop, it runs without the capabilities that pass them over, as a player would.
class game_process {
  public:
    game_process(const config_home& config, std::vector<std::string> args,
                 environment variables = {}) {
        args.insert(args.begin(), binary.string());
        if (geteuid() == 0)
            args.insert(args.begin(),
                        {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
        variables.emplace_back("XDG_CONFIG_HOME", config.path().string());
        pid_ = spawn(args, errors_, variables);
    }
    ~game_process() {
        if (status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or -1 if it still runs after five seconds (or a signal ended it).
    int wait_exit() {
        within([&] {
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
    temp_folder streams_{"sizes-streams"};
    fs::path errors_ = streams_.path() / "stderr";
};

bool sized(unsigned long window, int w, int h) {
    return within([&] { return placement_of(window).w == w && placement_of(window).h == h; });
}

bool over_the_screen(unsigned long window, int w, int h) {
    return within([&] { return placement_of(window) == placement{0, 0, w, h}; });
}

// Whether the file comes to hold exactly this text.
bool holds(const config_home& config, const std::string& text) {
    return within([&] { return config.read() == text; });
}

// The window's w x h picture of the game's 800 x 600 one, each pixel read at its middle.
image picture_on(unsigned long window, int w, int h) {
    const image shot = capture(window, 0, 0, w, h);
    image picture{800, 600, std::vector<std::uint32_t>(800 * 600)};
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x)
            picture.px[y * 800 + x] = shot.at((2 * x + 1) * w / 1600, (2 * y + 1) * h / 1200);
    }
    return picture;
}

// Whether Start lights under the pointer and, clicked, the wizard follows it: the game plays,
// in a window of w x h.
bool plays(unsigned long window, int w, int h) {
    const auto point = [&](int x, int y) {
        xdotool("mousemove --window " + std::to_string(window) + " " +
                std::to_string((2 * x + 1) * w / 1600) + " " +
                std::to_string((2 * y + 1) * h / 1200));
    };
    // Pointed at again while it waits: a switch just made moves the pointer back over the spot
    // it was on.
    const image start_lit = read_bmp("Data/start2.bmp");
    if (!within([&] {
            point(385, 115);
            return match(picture_on(window, w, h), start_lit, 300, 100) == 1.0;
        }))
        return false;
    xdotool("click 1");
    return within([&] {
        point(400, 300);
        return wizard_in(picture_on(window, w, h), 300);
    });
}

struct size_case {
    std::string resources;  // the server's, as xrdb sets them
    environment variables;
    std::vector<std::string> args;
    int w, h;
    std::string said;  // on stderr
};

struct screen_case {
    int w, h;
    std::vector<size_case> cases;
};

// Names the screen in test names and failures.
void PrintTo(const screen_case& c, std::ostream* out) { *out << c.w << " x " << c.h; }

environment gdk(const char* scale) { return {{"GDK_SCALE", scale}}; }

// Each screen with no declared scale, Xft.dpi at 1.5 and 2 (and 3 where it fits or not),
// GDK_SCALE over Xft.dpi, and --scale over both; a declared scale too large is fitted silently,
// an asked one with a line.
const screen_case screens[] = {
    {1920,
     1080,
     {{"", {}, {}, 800, 600, ""},
      {"Xft.dpi: 144", {}, {}, 1200, 900, ""},
      {"Xft.dpi: 192", {}, {}, 1440, 1080, ""},
      {"Xft.dpi: 96", gdk("1.5"), {}, 1200, 900, ""},
      {"Xft.dpi: 192", gdk("1"), {}, 800, 600, ""},
      {"Xft.dpi: 192", {}, {"--scale", "1.25"}, 1000, 750, ""},
      {"",
       {},
       {"--scale=4"},
       1440,
       1080,
       "magicbats: a 3200 x 2400 window does not fit the 1920 x 1080 screen; using --scale "
       "1.8\n"}}},
    {2560,
     1440,
     {{"", {}, {}, 800, 600, ""},
      {"Xft.dpi: 144", {}, {}, 1200, 900, ""},
      {"Xft.dpi: 192", {}, {}, 1600, 1200, ""},
      {"Xft.dpi: 288", {}, {}, 1920, 1440, ""},
      {"Xft.dpi: 144", gdk("2"), {}, 1600, 1200, ""},
      {"Xft.dpi: 192", {}, {"--scale", "1"}, 800, 600, ""}}},
    {3840,
     2160,
     {{"", {}, {}, 800, 600, ""},
      {"Xft.dpi: 144", {}, {}, 1200, 900, ""},
      {"Xft.dpi: 192", {}, {}, 1600, 1200, ""},
      {"Xft.dpi: 288", {}, {}, 2400, 1800, ""},
      {"", gdk("4"), {}, 2880, 2160, ""},
      {"Xft.dpi: 288", gdk("2"), {}, 1600, 1200, ""},
      {"",
       {},
       {"--scale", "4"},
       2880,
       2160,
       "magicbats: a 3200 x 2400 window does not fit the 3840 x 2160 screen; using --scale "
       "3.6\n"}}},
};

class window_size : public ::testing::TestWithParam<screen_case> {};

}  // namespace

TEST_P(window_size, follows_the_desktops_scale_or_the_option_and_fits_the_screen) {
    const screen_case& s = GetParam();
    private_screen screen(s.w, s.h, false);
    for (const size_case& c : s.cases) {
        SCOPED_TRACE("'" + c.resources + "' " + (c.variables.empty() ? "" : c.variables[0].second) +
                     " " + (c.args.empty() ? "" : c.args.back()));
        set_resources(c.resources);
        const config_home config;
        game_process game(config, c.args, c.variables);
        const unsigned long w = wait_for_window("Magic Bats", 5000);
        ASSERT_NE(w, 0u);
        EXPECT_TRUE(sized(w, c.w, c.h)) << placement_of(w).w << " x " << placement_of(w).h;
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), c.said);
        EXPECT_FALSE(fs::exists(config.file())) << "nothing written without F11";
    }
}

INSTANTIATE_TEST_SUITE_P(screens, window_size, ::testing::ValuesIn(screens), [](const auto& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

TEST(settings, f11s_choice_is_remembered_across_two_starts) {
    private_screen screen(1920, 1080, true);
    const config_home config;
    {
        game_process game(config, {});
        const unsigned long w = wait_for_window("Magic Bats", 5000);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(sized(w, 800, 600));
        xdotool("key F11");
        EXPECT_TRUE(over_the_screen(w, 1920, 1080));
        EXPECT_TRUE(holds(config, header + "fullscreen = yes\n"));
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
    }
    game_process game(config, {});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(over_the_screen(w, 1920, 1080)) << "started in full screen";
    xdotool("key F11");
    EXPECT_TRUE(sized(w, 800, 600));
    EXPECT_TRUE(holds(config, header + "fullscreen = no\n"));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(settings, the_command_line_wins_over_the_file_and_is_not_written_back) {
    private_screen screen(2560, 1440, true);
    const config_home config;
    config.write("scale = 1.5\n");
    {
        // Full screen and a 2x window asked: F11 goes to that window and writes only its choice.
        game_process game(config, {"--fullscreen", "--scale", "2"});
        const unsigned long w = wait_for_window("Magic Bats", 5000);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(over_the_screen(w, 2560, 1440));
        xdotool("key F11");
        EXPECT_TRUE(sized(w, 1600, 1200));
        EXPECT_TRUE(holds(config, header + "fullscreen = no\nscale = 1.5\n"));
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
    }
    {
        // --fullscreen alone, no F11: the file stays as it is.
        const std::string before = config.read();
        game_process game(config, {"--fullscreen"});
        const unsigned long w = wait_for_window("Magic Bats", 5000);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(over_the_screen(w, 2560, 1440));
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(config.read(), before);
    }
    // No options: the file's window and scale.
    game_process game(config, {});
    const unsigned long w = wait_for_window("Magic Bats", 5000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(sized(w, 1200, 900));
    send_close_request(w);
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.errors(), "");
}

TEST(settings, a_bad_file_costs_one_line_and_the_defaults_and_the_game_plays) {
    private_screen screen(1920, 1080, true);
    const struct {
        const char* what;
        std::string text;
        fs::perms file_mode, folder_mode;
        int w, h;              // the first window
        std::string said;      // after the settings file's path
        bool replaced_by_f11;  // or left as it is
    } cases[] = {
        {"a bad value", "fullscreen = maybe\n", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_all, 800, 600, " is damaged at line 1; using the defaults\n", true},
        {"not a settings file",
         std::string("\x7f"
                     "ELF\0\1\2",
                     7),
         fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all, 800, 600,
         " is damaged: not a settings file; using the defaults\n", true},
        {"unreadable", "scale = 1.5\n", fs::perms::none, fs::perms::owner_all, 800, 600,
         ": Permission denied; using the defaults\n", false},
        {"a read-only folder", "scale = 1.5\n", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_read | fs::perms::owner_exec, 1200, 900, ": Permission denied\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const config_home config;
        config.write(c.text);
        fs::permissions(config.file(), c.file_mode);
        fs::permissions(config.file().parent_path(), c.folder_mode);
        game_process game(config, {});
        const unsigned long w = wait_for_window("Magic Bats", 5000);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(sized(w, c.w, c.h));
        xdotool("key F11");
        EXPECT_TRUE(over_the_screen(w, 1920, 1080));
        xdotool("key F11");
        ASSERT_TRUE(sized(w, c.w, c.h));
        EXPECT_TRUE(plays(w, c.w, c.h));
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        const std::string path = config.file().string();
        const std::string line = c.folder_mode != fs::perms::owner_all
                                     ? "magicbats: cannot save the settings in " + path
                                 : c.file_mode == fs::perms::none ? "magicbats: cannot read " + path
                                                                  : "magicbats: " + path;
        EXPECT_EQ(game.errors(), line + c.said) << "one line, even after two switches";
        fs::permissions(config.file(), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(config.read(), c.replaced_by_f11 ? header + "fullscreen = no\n" : c.text);
    }
}
