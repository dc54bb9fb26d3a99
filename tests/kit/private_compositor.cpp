#include "private_compositor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "image.h"
#include "wait.h"
#include "x11.h"

namespace fs = std::filesystem;

namespace {

using variables = std::vector<std::pair<std::string, std::string>>;

// Inside the namespaces: the compositor's XDG_RUNTIME_DIR and HOME.
const char* const runtime_folder = "/tmp/run";
// Sway refuses to run as root.
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// How each compositor is started headless, with Xwayland at once.
struct recipe {
    std::vector<std::string> command;
    uid_t user = 0;
    gid_t group = 0;
    variables settings;
    // A file written under runtime_folder before the start, when its text is not empty.
    std::string config_path;
    std::string config;
    const char* wayland_display = nullptr;
    // Where the compositor writes its Xwayland's cookie, a pattern under runtime_folder; none
    // where its Xwayland lets every local client in.
    std::string authority;
    // A program copied into the private /tmp before the start, from its installed path.
    std::string copy_from, copy_to;
};

// The installed kwin_wayland carries a file capability (cap_sys_resource) that a container
// without it in its bounding set refuses at exec; a plain copy has none. Its own Qt platform
// plugin loads only for a program whose path ends in kwin_wayland.
const char* const kwin_copy = "/tmp/kwin/kwin_wayland";

recipe recipe_for(compositor which, layout how, int scale) {
    switch (which) {
        case compositor::mutter: {
            recipe mutter{{"dbus-run-session", "--", "mutter", "--headless", "--wayland",
                           "--wayland-display=wayland-test", "--virtual-monitor", "1920x1080"},
                          0,
                          0,
                          // Its settings in memory: nothing written to dconf.
                          {{"GSETTINGS_BACKEND", "memory"}},
                          "",
                          "",
                          "wayland-test",
                          ".mutter-Xwaylandauth.*",
                          "",
                          ""};
            // The logical layout is the fractional scaling GNOME's settings turn on: a
            // setting read at the start, from a key file in its own home.
            if (how == layout::logical) {
                mutter.settings = {{"GSETTINGS_BACKEND", "keyfile"}};
                mutter.config_path = ".config/glib-2.0/settings/keyfile";
                mutter.config =
                    "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n";
            }
            return mutter;
        }
        case compositor::weston:
            // Its own shell, panel and Xwayland window manager, on a headless output; Xwayland
            // starts with the first X client.
            return {{"weston", "--backend=headless-backend.so", "--xwayland", "--width=1920",
                     "--height=1080"},
                    0,
                    0,
                    {},
                    "",
                    "",
                    "wayland-1",
                    "",
                    "",
                    ""};
        case compositor::kwin:
            // Its virtual monitor takes its scale at the start, its size given in logical
            // pixels. Its Xwayland, started at once, lets every local client in.
            return {{"dbus-run-session", "--", kwin_copy, "--virtual", "--xwayland", "--width",
                     std::to_string(1920 / scale), "--height", std::to_string(1080 / scale),
                     "--scale", std::to_string(scale)},
                    0,
                    0,
                    {},
                    "",
                    "",
                    "wayland-0",
                    "",
                    "/usr/bin/kwin_wayland",
                    kwin_copy};
        case compositor::sway:
            break;
    }
    return {{"sway", "-c", std::string(runtime_folder) + "/config"},
            nobody,
            nogroup,
            {{"WLR_BACKENDS", "headless"},
             {"WLR_LIBINPUT_NO_DEVICES", "1"},
             {"WLR_RENDERER", "pixman"}},
            "config",
            "xwayland force\noutput HEADLESS-1 resolution 1920x1080\n",
            "wayland-1",
            "",
            "",
            ""};
}

// The compositor's own variables: none of the runner's desktop, a home in its /tmp, and that /tmp
// for its temporary files (the runner's TMPDIR is a folder of the outer /tmp, not there).
void set_compositor_variables(const recipe& how) {
    for (const char* v :
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME",
          "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "SWAYSOCK", "TMPDIR"})
        unsetenv(v);
    setenv("XDG_RUNTIME_DIR", runtime_folder, 1);
    setenv("HOME", runtime_folder, 1);
    for (const auto& [name, value] : how.settings) setenv(name.c_str(), value.c_str(), 1);
}

bool become(uid_t user, gid_t group) {
    return user == 0 || (setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0);
}

[[noreturn]] void exec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

struct start_info {
    const recipe* how;
    int log;
};

// The first process of the new namespaces: a /tmp and a /proc of their own, then the
// compositor, whose end it shares; meanwhile it reaps whatever the compositor leaves behind.
int namespace_init(void* arg) {
    const start_info& info = *static_cast<const start_info*>(arg);
    const recipe& how = *info.how;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // the test runner gone, everything goes
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        _exit(120);
    if (mkdir("/tmp/.X11-unix", 0) != 0 || chmod("/tmp/.X11-unix", 01777) != 0 ||
        mkdir(runtime_folder, 0700) != 0 || chown(runtime_folder, how.user, how.group) != 0)
        _exit(121);
    if (!how.config.empty()) {
        const fs::path config = fs::path(runtime_folder) / how.config_path;
        std::error_code failed;
        fs::create_directories(config.parent_path(), failed);
        std::ofstream(config) << how.config;
    }
    if (!how.copy_from.empty()) {
        std::error_code failed;
        fs::create_directories(fs::path(how.copy_to).parent_path(), failed);
        // The contents and the mode bits only: no extended attributes, so no capability.
        if (!fs::copy_file(how.copy_from, how.copy_to, failed)) _exit(123);
    }
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(info.log, 1);
        dup2(info.log, 2);
        set_compositor_variables(how);
        if (chdir(runtime_folder) != 0 || !become(how.user, how.group)) _exit(126);
        exec(how.command);
    }
    for (;;) {
        int raw = 0;
        const pid_t ended = wait(&raw);
        if (ended == child) _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw));
        if (ended < 0 && errno != EINTR) _exit(122);
    }
}

std::vector<pid_t> children_of(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> found;
    for (pid_t child = 0; list >> child;) found.push_back(child);
    return found;
}

std::string command_name(pid_t pid) {
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name;
}

// The first path matching a pattern, or none.
std::string first_match(const std::string& pattern) {
    glob_t found{};
    std::string path;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// Whether the X server in a process's network listens on the abstract socket of display 0. Until
// it does, Xlib falls back to the file /tmp/.X11-unix/X0, which outside the namespaces may be
// another server's.
bool listens_for_display(pid_t pid) {
    std::ifstream sockets("/proc/" + std::to_string(pid) + "/net/unix");
    for (std::string line; std::getline(sockets, line);)
        if (line.ends_with(" @/tmp/.X11-unix/X0")) return true;
    return false;
}

bool has_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

const char* name_of(compositor which) {
    switch (which) {
        case compositor::mutter:
            return "mutter";
        case compositor::weston:
            return "weston";
        case compositor::kwin:
            return "kwin";
        case compositor::sway:
            break;
    }
    return "sway";
}

namespace {

// The compositor's process as /proc names it.
std::string process_name(compositor which) {
    return which == compositor::kwin ? "kwin_wayland" : name_of(which);
}

}  // namespace

private_compositor::private_compositor(compositor which, int scale, layout how)
    : which_(which), scale_(scale), layout_(how) {
    if (which == compositor::sway && how == layout::physical && scale != 1)
        throw std::invalid_argument("sway lays a scaled monitor out logically only");
    if (which == compositor::weston && scale != 1)
        throw std::invalid_argument("weston's output keeps a scale of 1 here");
    if (which == compositor::kwin && how == layout::physical && scale != 1)
        throw std::invalid_argument("kwin lays a scaled monitor out logically here");
    try {
        start();
        join();
        wait_for_display();
        if (scale_ != 1) set_scale();
    } catch (...) {
        stop();
        throw;
    }
}

private_compositor::~private_compositor() { stop(); }

void private_compositor::start() {
    const recipe how = recipe_for(which_, layout_, scale_);
    const int log =
        open((folder_.path() / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error("cannot make the compositor's log");
    std::vector<char> stack(1 << 20);
    start_info info{&how, log};
    // Without CLONE_VM the child has its own copy of the memory, this stack included.
    init_ = clone(namespace_init, stack.data() + stack.size(),
                  CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID | SIGCHLD, &info);
    close(log);
    if (init_ < 0)
        throw std::runtime_error(std::string("cannot make the namespaces (root is needed): ") +
                                 std::strerror(errno));
}

// The test's thread in the compositor's network, where its X display is.
void private_compositor::join() {
    outer_network_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int inner =
        open(("/proc/" + std::to_string(init_) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    const bool joined = outer_network_ >= 0 && inner >= 0 && setns(inner, CLONE_NEWNET) == 0;
    if (inner >= 0) close(inner);
    if (!joined) throw std::runtime_error("cannot join the compositor's network");
    for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
        const char* value = std::getenv(name);
        old_variables_.emplace_back(name, value ? value : "");
    }
    // Its /tmp is its own: the display is the first.
    setenv("DISPLAY", ":0", 1);
    setenv("XAUTHORITY", (folder_.path() / "authority").c_str(), 1);
}

// Mutter's Xwayland lets in the holders of its cookie, sway's only the compositor's user until
// that user lets the test's in; then the window manager announces itself.
void private_compositor::wait_for_display() {
    bool let_in = which_ != compositor::sway;
    const bool cookie = !recipe_for(which_, layout_, scale_).authority.empty();
    const bool answered = within(
        [&] {
            if (has_ended(init_)) return true;
            if (!listens_for_display(init_) || (cookie && !copy_authority())) return false;
            if (!let_in) let_in = run_inside({"xhost", "+si:localuser:root"});
            return let_in && window_manager_running();
        },
        4 * patience);
    if (has_ended(init_) || !answered)
        throw std::runtime_error(std::string(name_of(which_)) + " did not start (" +
                                 (answered ? "it ended" : "no X display in time") + "): " + log());
}

// Mutter writes its Xwayland's cookie into its runtime folder, which the test reaches through
// the compositor's own view of the files.
bool private_compositor::copy_authority() const {
    const std::string cookie =
        first_match("/proc/" + std::to_string(init_) + "/root" + runtime_folder + "/" +
                    recipe_for(which_, layout_, scale_).authority);
    if (cookie.empty()) return false;
    std::error_code failed;
    fs::copy_file(cookie, folder_.path() / "authority", fs::copy_options::overwrite_existing,
                  failed);
    return !failed;
}

pid_t private_compositor::compositor_pid() const {
    std::vector<pid_t> pending{init_};
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        if (pid != init_ && command_name(pid) == process_name(which_)) return pid;
        for (pid_t child : children_of(pid)) pending.push_back(child);
    }
    return -1;
}

void private_compositor::kill_compositor(int signal) {
    const pid_t pid = compositor_pid();
    if (pid <= 0) throw std::runtime_error(std::string(name_of(which_)) + " is not running");
    kill(pid, signal);
}

bool private_compositor::run_inside(const std::vector<std::string>& argv,
                                    std::string* output) const {
    const recipe how = recipe_for(which_, layout_, scale_);
    const pid_t inside = compositor_pid();
    if (inside <= 0) return false;
    const std::string environment = file_bytes("/proc/" + std::to_string(inside) + "/environ");
    const std::string mounts = "/proc/" + std::to_string(init_) + "/ns/mnt";
    const std::string log = (folder_.path() / "log").string();
    const std::string told = (folder_.path() / "output").string();
    const pid_t child = fork();
    if (child == 0) {
        const int files = open(mounts.c_str(), O_RDONLY);
        const int errors = open(log.c_str(), O_WRONLY | O_APPEND);
        const int out =
            output ? open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : dup(errors);
        if (files < 0 || setns(files, CLONE_NEWNS) != 0 || chdir("/") != 0) _exit(125);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(errors, 2);
        // The compositor's starting variables (the session bus's address among them), and what
        // it made since: its sockets.
        clearenv();
        std::istringstream entries(environment);
        for (std::string entry; std::getline(entries, entry, '\0');)
            if (entry.find('=') != std::string::npos) putenv(strdup(entry.c_str()));
        setenv("DISPLAY", ":0", 1);
        setenv("WAYLAND_DISPLAY", how.wayland_display, 1);
        const std::string ipc = first_match(std::string(runtime_folder) + "/sway-ipc.*.sock");
        if (!ipc.empty()) setenv("SWAYSOCK", ipc.c_str(), 1);
        if (!become(how.user, how.group)) _exit(126);
        exec(argv);
    }
    int raw = 0;
    const bool ran =
        child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    if (output) *output = file_bytes(told);
    return ran;
}

namespace {

// One match of a pattern's first group in mutter's GetCurrentState answer.
std::string told(const std::string& state, const char* pattern) {
    std::smatch found;
    if (!std::regex_search(state, found, std::regex(pattern)))
        throw std::runtime_error(std::string("no ") + pattern + " in mutter's state: " + state);
    return found[1];
}

// A call of mutter's monitor settings on its session bus.
std::vector<std::string> display_config(const std::string& method,
                                        const std::vector<std::string>& args = {}) {
    std::vector<std::string> call{"gdbus",
                                  "call",
                                  "--session",
                                  "--dest",
                                  "org.gnome.Mutter.DisplayConfig",
                                  "--object-path",
                                  "/org/gnome/Mutter/DisplayConfig",
                                  "--method",
                                  "org.gnome.Mutter.DisplayConfig." + method};
    call.insert(call.end(), args.begin(), args.end());
    return call;
}

}  // namespace

// As GNOME's settings and sway's do: mutter takes a new monitor layout through D-Bus, its
// serial and the monitor's current mode read back first; sway takes its command. Kwin's
// virtual monitor has it from the start: its Wayland output tells it.
void private_compositor::set_scale() {
    const std::string scale = std::to_string(scale_);
    bool set = false;
    if (which_ == compositor::sway) {
        set = run_inside({"swaymsg", "output HEADLESS-1 scale " + scale});
    } else if (which_ == compositor::kwin) {
        std::string outputs;
        set = run_inside({"weston-info"}, &outputs) &&
              outputs.find("scale: " + scale + ",") != std::string::npos;
    } else {
        std::string state;
        if (!run_inside(display_config("GetCurrentState"), &state))
            throw std::runtime_error("no state from mutter: " + log());
        const std::string serial = told(state, R"(^\(uint32 (\d+),)");
        const std::string connector = told(state, R"(\(\('([^']+)')");
        const std::string mode = told(
            state, R"(\('([^']+)', \d+, \d+, [\d.]+, [\d.]+, \[[^\]]*\], \{'is-current': <true>)");
        // Temporary (1): nothing written to monitors.xml.
        const std::string monitors = "[(0, 0, " + scale + ".0, uint32 0, true, [('" + connector +
                                     "', '" + mode + "', @a{sv} {})])]";
        // Read back: the one logical monitor at the new scale.
        set = run_inside(
                  display_config("ApplyMonitorsConfig", {serial, "1", monitors, "@a{sv} {}"})) &&
              run_inside(display_config("GetCurrentState"), &state) &&
              state.find("[(0, 0, " + scale + ".0, ") != std::string::npos;
    }
    if (!set) throw std::runtime_error(std::string(name_of(which_)) + " took no scale: " + log());
    if (layout_ == layout::physical) return;
    // Xwayland's screen, and the work area with it, shrink to the monitor's logical size.
    const placement logical{0, 0, 1920 / scale_, 1080 / scale_};
    if (!within(
            [&] { return screen_of_display() == logical && work_area_of_display() == logical; }))
        throw std::runtime_error("the X screen did not take the scale: " + log());
}

std::string private_compositor::log() const { return file_bytes(folder_.path() / "log"); }

void private_compositor::stop() {
    for (const auto& [name, value] : old_variables_) {
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    old_variables_.clear();
    if (outer_network_ >= 0) {
        setns(outer_network_, CLONE_NEWNET);
        close(outer_network_);
        outer_network_ = -1;
    }
    // The namespaces' first process killed, the kernel kills every other one in them.
    if (init_ > 0) {
        kill(init_, SIGKILL);
        waitpid(init_, nullptr, 0);
        init_ = -1;
    }
}

void move_pointer_to(unsigned long window, int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw x_error("no X display");
    Window child = 0;
    int root_x = 0, root_y = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}
