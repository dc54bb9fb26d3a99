// End to end: the game's start, from its first instruction until the menu shows: a quit signal
// at any moment of it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "temp_folder.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How long a test waits for something that should happen soon.
constexpr std::chrono::milliseconds patience = 5000ms;

const fs::path game_binary = fs::absolute("magicbats");

// Polls until done() holds or limit has passed; whether it held.
template <typename F>
bool within(F done, std::chrono::milliseconds limit = patience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

using environment = std::vector<std::pair<std::string, std::string>>;

// The game as a child process, started as from a terminal with these variables set, its
// standard error in a file of its own; killed if the test ends first.
class game_process {
  public:
    static constexpr int killed = 256;  // the status when signal N ended it: killed + N

    explicit game_process(const environment& variables = {}) {
        pid_ = fork();
        if (pid_ == 0) run_child(variables);
    }
    ~game_process() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    game_process(const game_process&) = delete;
    game_process& operator=(const game_process&) = delete;
    pid_t pid() const { return pid_; }
    // The exit status, killed + N if signal N ended it, or -1 if it still runs after timeout.
    int wait_exit(std::chrono::milliseconds timeout = patience) {
        within(
            [&] {
                int raw = 0;
                if (status_ >= 0 || waitpid(pid_, &raw, WNOHANG) != pid_) return status_ >= 0;
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : killed + WTERMSIG(raw);
                core_dumped_ = WIFSIGNALED(raw) && WCOREDUMP(raw);
                return true;
            },
            timeout);
        return status_;
    }
    bool core_dumped() const { return core_dumped_; }
    std::string errors() const {
        std::ifstream f(folder_.path() / "stderr");
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool core_dumped_ = false;
    // Its standard error and its settings, kept until the process object ends.
    temp_folder folder_{"start-up"};

    [[noreturn]] void run_child(const environment& variables) {
        setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(open((folder_.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        closefrom(3);
        execl(game_binary.c_str(), game_binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
};

// Whether a SysV shared-memory segment that the process created still exists.
bool has_segments(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        row >> key >> id >> perms >> size >> creator;
        if (creator == pid) return true;
    }
    return false;
}

// A virtual display of the test's own. DISPLAY names it for the test and what it starts, until
// it is gone.
class private_server {
  public:
    private_server() : saved_(save("DISPLAY"), save("XAUTHORITY")) {
        start({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"});
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~private_server() { stop(); }
    private_server(const private_server&) = delete;
    private_server& operator=(const private_server&) = delete;
    const std::string& display() const { return display_; }

  private:
    std::pair<std::optional<std::string>, std::optional<std::string>> saved_;
    pid_t server_ = -1;
    std::string display_;

    // Xvfb picks a free display and writes its number once it accepts connections.
    void start(const std::vector<std::string>& args) {
        int number[2];
        if (pipe2(number, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        server_ = fork();
        if (server_ == 0) {
            dup2(number[1], 3);
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            closefrom(4);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(number[1]);
        std::string line;
        char c = 0;
        pollfd ready{number[0], POLLIN, 0};
        while (poll(&ready, 1, static_cast<int>(patience.count())) == 1 &&
               read(number[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(number[0]);
        if (line.empty()) {
            stop();
            throw std::runtime_error("Xvfb did not start");
        }
        display_ = ":" + line;
    }
    static std::optional<std::string> save(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    void stop() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        server_ = -1;
        restore("DISPLAY", saved_.first);
        restore("XAUTHORITY", saved_.second);
    }
};

// Whether the process runs the game's binary and catches the signal: its main has begun.
bool game_catches(pid_t pid, int signal) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    if (fs::read_symlink(proc + "/exe", error) != fs::canonical(game_binary)) return false;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// A uniform pick from the run's own generator, whose seed a failure names.
int pick(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

}  // namespace

TEST(start_up, a_quit_signal_at_any_moment_of_the_start_ends_it_with_128_plus_n) {
    // A server of its own: the runs' connections, windows and segments are the only ones on it.
    private_server display;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int run = 0; run < 60; ++run) {
        const int signal = run % 2 ? SIGTERM : SIGINT;
        // From main's first instruction to the window: about 200 ms here.
        const auto delay = std::chrono::milliseconds(pick(random, 0, 200));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(run) + ": " +
                     strsignal(signal) + " after " + std::to_string(delay.count()) + " ms");
        game_process game;
        ASSERT_TRUE(within([&] { return game_catches(game.pid(), signal); }));
        std::this_thread::sleep_for(delay);
        kill(game.pid(), signal);
        ASSERT_EQ(game.wait_exit(), 128 + signal);
        EXPECT_FALSE(game.core_dumped());
        EXPECT_EQ(game.errors(), "");
        EXPECT_TRUE(within([&] { return !has_segments(game.pid()); }))
            << "a shared-memory segment of the game's is left";
    }
}
