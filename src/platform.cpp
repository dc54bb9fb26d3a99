#include "platform.h"

#include <X11/Xlib.h>
#include <allegro.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xalleg.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "input.h"

namespace {

// The library's input thread wakes every millisecond to poll but reads its input only every
// 10 ms: below that, coalescing the wake-ups costs no input latency (measured: pointer to
// mouse_x median 5 ms with 4 ms of slack or with 9).
constexpr long input_thread_slack_ns = 9'000'000;

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_quit_signal(int number) noexcept { request_quit(number); }

}  // namespace

// The input thread is started by allegro_init and inherits the slack; it is restored before the
// timer thread starts, so the ticks stay on time.
int start_library() {
    // The game has no settings: the library runs on its defaults and never parses an
    // allegro.cfg (a damaged one can hang its parser).
    set_config_file("/dev/null");
    const int default_slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, input_thread_slack_ns);
    const int result = allegro_init();
    prctl(PR_SET_TIMERSLACK, static_cast<long>(default_slack));
    return result;
}

// The library shares the window's image with the X server through a segment it creates open to
// every local user and never marks for removal, so any unclean end would leave it behind. Once
// the server has attached it, narrow it to its owner and let it go with the last user.
void protect_window_memory() {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key = 0, perms = 0, size = 0, creator = 0;
        int id = -1;
        row >> key >> id >> perms >> size >> creator;
        shmid_ds info{};
        if (creator != getpid() || shmctl(id, IPC_STAT, &info) != 0) continue;
        if (info.shm_nattch < 2) continue;  // the server has not attached it
        info.shm_perm.mode = 0600;
        shmctl(id, IPC_SET, &info);
        shmctl(id, IPC_RMID, nullptr);
    }
}

// The library's own step after each drawing call on the screen: convert what changed if the
// window's pixel format needs it, then put that block of the window's image on the window.
extern "C" void _xwin_update_screen(int x, int y, int w, int h);

void show_screen_block(int x, int y, int w, int h) { _xwin_update_screen(x, y, w, h); }

namespace {

// The window manager's answer shows as the window at the screen's corner and size.
bool covers_screen(Display* x, Window w) {
    Window child = 0;
    int left = -1, top = -1;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    XWindowAttributes a{};
    XGetWindowAttributes(x, w, &a);
    return left == 0 && top == 0 && a.width == DisplayWidth(x, DefaultScreen(x)) &&
           a.height == DisplayHeight(x, DefaultScreen(x));
}

}  // namespace

// On a connection of our own, so the library's input thread keeps its own to itself.
void show_over_whole_screen() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = _xwin.wm_window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // asked by the application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(x, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!covers_screen(x, _xwin.wm_window) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XCloseDisplay(x);
}

// A closed 0, 1 or 2 would be handed to the next file opened, such as the X connection, and a
// message meant for stderr would then go down it.
void reopen_closed_standard_files() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
}

ignored_signals save_ignored_signals() {
    ignored_signals ignored;
    for (unsigned n = 0; n < std::size(quit_signals); ++n) {
        struct sigaction current {};
        if (sigaction(quit_signals[n], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            ignored.mask |= 1u << n;
    }
    return ignored;
}

void install_quit_signals(ignored_signals ignored_at_start) {
    for (unsigned n = 0; n < std::size(quit_signals); ++n) {
        struct sigaction action {};
        action.sa_handler = (ignored_at_start.mask & 1u << n) ? SIG_IGN : on_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(quit_signals[n], &action, nullptr);
    }
}
