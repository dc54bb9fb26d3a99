#include "platform/desktop.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error_window.h"

namespace {

// The dots an inch at which a desktop shows its programs at their own size.
constexpr int plain_dpi = 96;

// A positive number such as "2", "1.5" or "144.0", in hundredths; decimals past the second
// are dropped. Nothing else is a number here.
std::optional<long> hundredths(std::string_view text) {
    long whole = 0, part = 0;
    int decimals = 0;
    std::size_t n = 0;
    for (; n < text.size() && text[n] >= '0' && text[n] <= '9' && whole < 100000; ++n)
        whole = whole * 10 + (text[n] - '0');
    if (n == 0) return std::nullopt;
    if (n < text.size() && text[n] == '.') {
        for (++n; n < text.size() && text[n] >= '0' && text[n] <= '9'; ++n) {
            if (decimals < 2) part = part * 10 + (text[n] - '0');
            decimals += decimals < 2;
        }
    }
    if (n != text.size()) return std::nullopt;
    for (; decimals < 2; ++decimals) part *= 10;
    const long value = whole * 100 + part;
    return value > 0 ? std::optional<long>(value) : std::nullopt;
}

// Xft.dpi as Xft itself finds it in the server's resources (RESOURCE_MANAGER, set by the desktop
// or xrdb): 96 is the plain size, 144 one and a half times it.
std::optional<long> scale_of_xft_dpi() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return std::nullopt;
    std::optional<long> scale;
    if (const char* resources = XResourceManagerString(x)) {
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
            value.addr) {
            const std::optional<long> dpi = hundredths(value.addr);
            if (dpi) scale = (*dpi + plain_dpi / 2) / plain_dpi;
        }
        if (database) XrmDestroyDatabase(database);
    }
    XCloseDisplay(x);
    return scale;
}

}  // namespace

// GDK_SCALE wins, as it does for GTK programs; then Xft.dpi.
int desktop_scale() {
    const char* gdk = std::getenv("GDK_SCALE");
    std::optional<long> scale = gdk ? hundredths(gdk) : std::nullopt;
    if (!scale) scale = scale_of_xft_dpi();
    if (!scale) return 100;
    return static_cast<int>(std::min(*scale, 100000L));
}

// The XDG rule: $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
std::filesystem::path settings_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::filesystem::path(home) / ".config";
    return {};
}

const char* settings_folder_rule() {
    return "$XDG_CONFIG_HOME/magicbats/settings, ~/.config when that is not set";
}

const char* no_settings_folder() { return "neither XDG_CONFIG_HOME nor HOME is set"; }

const char* manual_name() { return "magicbats(6)"; }

// Fixed when the game was configured: the build tree's or the installed share folder.
std::string installed_picture_folder(const std::string& configured) { return configured; }

// The window is this program again, `--show-error TEXT`, and it outlives the game: a grandchild
// in a session of its own, its standard files on /dev/null and its folder the root, so that
// nothing waits for it and no terminal, pipe or mount is held. The text is the one argument
// after the hidden one, never seen by a shell or read as an option. Only calls that are safe
// after a fork run in the children.
void show_error_window(const std::string& text) {
    if (isatty(STDERR_FILENO) || !std::getenv("DISPLAY")) return;
    const char* const argv[] = {"magicbats", show_error_argument, text.c_str(), nullptr};
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            closefrom(3);
            if (chdir("/") != 0) _exit(1);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execv("/proc/self/exe", const_cast<char* const*>(argv));
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A launcher asks for the window (--error-window); a terminal shows the line.
bool error_window_by_default() { return false; }

bool run_as_error_window(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], show_error_argument) != 0) return false;
    run_error_window(argv[2]);
    return true;
}
