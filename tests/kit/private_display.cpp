#include "private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "image.h"
#include "wait.h"
#include "x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using environment = std::vector<std::pair<const char*, std::string>>;

// Starts a program with its standard input and output on /dev/null and its standard error on
// the file errors (or /dev/null), keep_fd as its file 3 and these variables set; returns its
// process id.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& errors = {}, int keep_fd = -1,
            const environment& variables = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (keep_fd >= 0) dup2(keep_fd, 3);
    closefrom(keep_fd >= 0 ? 4 : 3);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// TERM lets a server remove its socket; KILL after two seconds in case it does not end.
void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    within([&] { return waitpid(pid, nullptr, WNOHANG) != 0; }, 2s);
    if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    pid = -1;
}

// The display's number, which Xvfb writes once it accepts connections.
std::string read_line(int fd) {
    std::string line;
    char c = 0;
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, static_cast<int>(patience.count())) == 1 && read(fd, &c, 1) == 1 &&
           c != '\n')
        line += c;
    return line;
}

// Whether a child has ended, leaving it to be reaped.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// How a child ended, for a message: "exit status N", "signal N" or "still running".
std::string how_it_ended(pid_t& pid) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return "still running";
    pid = -1;
    return WIFEXITED(raw) ? "exit status " + std::to_string(WEXITSTATUS(raw))
                          : "signal " + std::to_string(WTERMSIG(raw));
}

}  // namespace

const char* name_of(window_manager manager) {
    switch (manager) {
        case window_manager::openbox:
            return "openbox";
        case window_manager::icewm:
            return "icewm";
        case window_manager::none:
            break;
    }
    return "no window manager";
}

private_display::private_display(window_manager manager, screen_size size,
                                 const std::vector<std::string>& monitors) {
    if (const char* d = std::getenv("DISPLAY")) old_display_ = d;
    try {
        start_server(size);
        set_monitors(monitors);
        if (manager != window_manager::none) start_window_manager(manager);
    } catch (...) {
        stop();
        throw;
    }
}

private_display::~private_display() { stop(); }

void private_display::kill_server(int signal) {
    held_.reset();
    kill(server_, signal);
    waitpid(server_, nullptr, 0);
    server_ = -1;
    remove_stale_socket();
}

void private_display::kill_window_manager(int signal) {
    kill(manager_, signal);
    waitpid(manager_, nullptr, 0);
    manager_ = -1;
}

void private_display::start_server(screen_size size) {
    int number[2];
    if (pipe2(number, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const std::string screen = std::to_string(size.w) + "x" + std::to_string(size.h) + "x24";
    // No reset when the last client leaves: a probe closing its connection would otherwise reset
    // the server under a client still connecting (openbox then fails to open the display).
    server_ =
        spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
              {}, number[1]);
    close(number[1]);
    number_ = read_line(number[0]);
    close(number[0]);
    if (number_.empty()) throw std::runtime_error("Xvfb did not start: " + how_it_ended(server_));
    setenv("DISPLAY", (":" + number_).c_str(), 1);
    held_.emplace();
}

// As RandR and Xinerama report them to the game and the window manager.
void private_display::set_monitors(const std::vector<std::string>& monitors) {
    for (const std::string& monitor : monitors) {
        std::vector<std::string> argv{"xrandr", "--setmonitor"};
        std::istringstream words(monitor);
        for (std::string word; words >> word;) argv.push_back(word);
        const pid_t xrandr = spawn(argv);
        int status = -1;
        waitpid(xrandr, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("xrandr --setmonitor " + monitor + " failed");
    }
}

// The window manager with a home of its own, so nothing of the runner's is read or written;
// openbox without its iconify animation, which slides the window partly off the screen, where it
// cannot be captured. Its output goes to a log that a failure to start quotes.
void private_display::start_window_manager(window_manager manager) {
    home_ =
        fs::temp_directory_path() / ("magicbats-wm-" + std::to_string(getpid()) + "-" + number_);
    fs::create_directories(home_);
    const std::string name = name_of(manager);
    std::vector<std::string> command{name};
    if (manager == window_manager::openbox) {
        fs::create_directories(home_ / "openbox");
        std::ofstream(home_ / "openbox" / "rc.xml")
            << "<openbox_config><theme><animateIconify>no</animateIconify></theme>"
               "</openbox_config>\n";
        command.push_back("--sm-disable");
    }
    environment own_home;
    for (const char* v :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        own_home.emplace_back(v, home_.string());
    // Managing once it has announced itself on the root window. A busy server may refuse a
    // connection outright, and the manager does not try again: it is started once more, twice
    // at the most, and a failure quotes what each start said.
    std::string said;
    for (int start = 1; start <= 3; ++start) {
        const fs::path log = home_ / (name + "-" + std::to_string(start) + ".log");
        manager_ = spawn(command, log, -1, own_home);
        const bool managing =
            within([&] { return window_manager_running() || has_ended(manager_); }, 2 * patience) &&
            window_manager_running();
        if (managing) return;
        said += " start " + std::to_string(start) + " (" + how_it_ended(manager_) +
                "): " + file_bytes(log);
        end(manager_);
    }
    throw std::runtime_error(name + " did not start;" + said);
}

void private_display::stop() {
    end(manager_);
    held_.reset();
    end(server_);
    remove_stale_socket();
    if (old_display_) {
        setenv("DISPLAY", old_display_->c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    if (!home_.empty()) fs::remove_all(home_);
}

// A server killed outright leaves its socket behind; it goes once nothing answers on it.
void private_display::remove_stale_socket() {
    if (number_.empty()) return;
    const std::string path = "/tmp/.X11-unix/X" + number_;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool stale = probe >= 0 &&
                       connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                       errno == ECONNREFUSED;
    if (probe >= 0) close(probe);
    if (stale) fs::remove(path);
}
