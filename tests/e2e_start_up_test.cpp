// End to end: the game's start, from its first instruction until the menu shows: a quit signal
// at any moment of it, and a display that never answers or refuses the connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "game_process.h"
#include "private_display.h"
#include "window_picture.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whether the process runs the game's binary and catches the signal: its main has begun.
bool game_catches(pid_t pid, int signal) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    if (fs::read_symlink(proc + "/exe", error) != fs::canonical(game_binary())) return false;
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
    private_display display;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int run = 0; run < 60; ++run) {
        const int signal = run % 2 ? SIGTERM : SIGINT;
        // Delays that span the start, from main's first instruction to the menu's first frames.
        const auto delay = std::chrono::milliseconds(pick(random, 0, 200));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(run) + ": " +
                     strsignal(signal) + " after " + std::to_string(delay.count()) + " ms");
        game_process game;
        ASSERT_TRUE(within([&] { return game_catches(game.pid(), signal); }));
        std::this_thread::sleep_for(delay);
        kill(game.pid(), signal);
        expect_ended_by_quit_signal(game, signal);
        if (HasFailure()) return;
        EXPECT_TRUE(within([&] { return segment_modes(game.pid()).empty(); }))
            << "a shared-memory segment of the game's is left";
    }
}

namespace {

// Another service where DISPLAY points: a local TCP port 6000 + N that takes connections and
// never says a word.
class silent_listener {
  public:
    silent_listener() {
        for (int number = 100; number < 200 && display_.empty(); ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                display_ = "127.0.0.1:" + std::to_string(number);
        }
        if (display_.empty() || listen(socket_, 8) != 0)
            throw std::runtime_error("no free local port from 6100 to 6199");
    }
    ~silent_listener() {
        if (client_ >= 0) close(client_);
        close(socket_);
    }
    silent_listener(const silent_listener&) = delete;
    silent_listener& operator=(const silent_listener&) = delete;
    const std::string& display() const { return display_; }
    // Takes the next connection, and reads nothing from it; false if none came.
    bool take_a_client() {
        pollfd ready{socket_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(patience.count())) != 1) return false;
        client_ = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

  private:
    int socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int client_ = -1;
    std::string display_;
};

}  // namespace

TEST(start_up, a_display_that_never_answers_ends_it_with_one_line_and_status_1) {
    silent_listener listener;
    game_process game(launch{.variables = {{"DISPLAY", listener.display()}}});
    ASSERT_TRUE(listener.take_a_client());
    // It gives the display 5 s.
    EXPECT_EQ(game.wait_exit(2 * patience), 1);
    EXPECT_EQ(game.errors(),
              "error: the display " + listener.display() + " did not answer within 5 s\n");
}

TEST(start_up, a_quit_signal_while_the_display_does_not_answer_ends_it_with_128_plus_n) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        silent_listener listener;
        game_process game(launch{.variables = {{"DISPLAY", listener.display()}}});
        ASSERT_TRUE(listener.take_a_client());
        kill(game.pid(), signal);
        expect_ended_by_quit_signal(game, signal);
    }
}

namespace {

// Writes an X authority file with one MIT-MAGIC-COOKIE-1 entry for the display; true if xauth
// did.
bool write_cookie(const fs::path& file, const std::string& display, const std::string& cookie) {
    const std::string command = "xauth -q -f '" + file.string() + "' add " + display +
                                " MIT-MAGIC-COOKIE-1 " + cookie + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

constexpr const char* server_cookie = "0123456789abcdef0123456789abcdef";

// A virtual display that lets in only the clients that bring its cookie, as a desktop session's
// server does. DISPLAY names it and XAUTHORITY holds its cookie for the test and what it starts,
// until it is gone.
class display_with_cookie {
  public:
    explicit display_with_cookie(const fs::path& folder)
        : cookies_(folder / "cookies"), saved_(save("DISPLAY"), save("XAUTHORITY")) {
        // The server takes every cookie in its file, whatever display it names.
        if (!write_cookie(folder / "server", ":0", server_cookie))
            throw std::runtime_error("xauth could not write the server's cookie");
        int number[2];
        if (pipe2(number, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        server_ = fork();
        if (server_ == 0) {
            dup2(number[1], 3);
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            closefrom(4);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-auth", (folder / "server").c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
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
        display_ = ":" + line;
        if (line.empty() || !write_cookie(cookies_, display_, server_cookie)) {
            stop();
            throw std::runtime_error("Xvfb did not start with a cookie");
        }
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("XAUTHORITY", cookies_.c_str(), 1);
    }
    ~display_with_cookie() { stop(); }
    display_with_cookie(const display_with_cookie&) = delete;
    display_with_cookie& operator=(const display_with_cookie&) = delete;
    const std::string& display() const { return display_; }

  private:
    fs::path cookies_;
    std::pair<std::optional<std::string>, std::optional<std::string>> saved_;
    pid_t server_ = -1;
    std::string display_;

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

}  // namespace

TEST(start_up, a_display_that_refuses_the_connection_says_so_with_status_1) {
    temp_folder folder("cookies");
    display_with_cookie display(folder.path());
    ASSERT_TRUE(write_cookie(folder.path() / "wrong", display.display(),
                             "fedcba9876543210fedcba9876543210"));
    const struct {
        const char* what;
        fs::path authority;
        const char* reason;  // what the server said, "" when it lets the game in
    } cases[] = {
        {"no cookie", folder.path() / "none", "no authorization protocol specified"},
        {"a wrong cookie", folder.path() / "wrong", "Invalid MIT-MAGIC-COOKIE-1 key"},
        {"its cookie", std::getenv("XAUTHORITY"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game_process game(launch{.variables = {{"XAUTHORITY", c.authority.string()}}});
        if (!*c.reason) {
            ASSERT_NE(menu_window(), 0u) << game.errors();
            kill(game.pid(), SIGTERM);
            EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
            continue;
        }
        EXPECT_EQ(game.wait_exit(), 1);
        const std::string errors = game.errors();
        const std::string line =
            "error: the display " + display.display() + " refused the connection: ";
        EXPECT_EQ(errors.rfind(line, 0), 0u) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}
