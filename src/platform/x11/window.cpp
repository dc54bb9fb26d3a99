#include "platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xalleg.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "input.h"
#include "input_thread.h"
#include "ticks.h"

namespace {

#ifndef MAGICBATS_QUIET_INPUT_THREAD
// The library's input thread wakes every millisecond to poll but reads its input only every
// 10 ms: below that, coalescing the wake-ups costs no input latency (measured: pointer to
// mouse_x median 5 ms with 4 ms of slack or with 9).
constexpr long input_thread_slack_ns = 9'000'000;
#endif

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_quit_signal(int number) noexcept { request_quit(number); }

std::atomic<bool> ending{false};

// Only write and _exit: the handlers may run on any thread, holding the library's window lock,
// where exit() would wait for threads that wait for that lock. When several threads meet the
// fault at once, the first one writes its line and ends the program; the others wait for it.
template <std::size_t length>
[[noreturn]] void end_at_once(const char (&message)[length]) {
    if (ending.exchange(true)) {
        for (;;) pause();
    }
    if (write(STDERR_FILENO, message, length - 1) < 0) _exit(1);
    _exit(1);
}

int on_lost_display(Display*) { end_at_once("error: lost the connection to the display\n"); }

XErrorHandler xlib_error_handler = nullptr;

bool is_game_window(XID id) {
    return id != None && (id == _xwin.window || id == _xwin.wm_window || id == _xwin.fs_window);
}

// A window destroyed under the game shows first as a failed present.
int on_x_error(Display* display, XErrorEvent* error) {
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        is_game_window(error->resourceid)) {
        end_at_once("error: the window was destroyed by another program\n");
    }
    return xlib_error_handler ? xlib_error_handler(display, error) : 0;
}

// The window watch: a connection of its own, read by its own thread until stop is signalled.
struct window_watch {
    Display* display = nullptr;
    int stop = -1;
    std::thread reader;
};
window_watch watch;

// The window manager's ICCCM state of the window: iconic while minimised.
bool iconified(Display* display, Window window, Atom wm_state) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, wm_state, 0, 1, False, wm_state, &type,
                                         &format, &count, &after, &data) == Success;
    const bool iconic =
        read && data && format == 32 && count == 1 && *reinterpret_cast<long*>(data) == IconicState;
    if (data) XFree(data);
    return iconic;
}

void read_window_events(Display* display, Window window, int stop) {
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    pause_frames(iconified(display, window, wm_state));
    pollfd waits[] = {{ConnectionNumber(display), POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == wm_state)
                pause_frames(iconified(display, window, wm_state));
            // An unchanged frame sends nothing, so no present would fail: the watch ends it. A
            // server shutting down destroys every window too: then the round trip fails first
            // and the lost display is reported instead.
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                XSync(display, False);
                end_at_once("error: the window was destroyed by another program\n");
            }
        }
        if (poll(waits, std::size(waits), -1) < 0 && errno != EINTR) return;
        if (waits[1].revents) return;
    }
}

}  // namespace

#ifdef MAGICBATS_QUIET_INPUT_THREAD
int start_library() {
    // The game has no settings: the library runs on its defaults and never parses an
    // allegro.cfg (a damaged one can hang its parser).
    set_config_file("/dev/null");
    use_quiet_input_thread();
    return allegro_init();
}
#else
// The input thread is started by allegro_init and inherits the slack; it is restored before the
// timer thread starts, so the ticks stay on time.
int start_library() {
    set_config_file("/dev/null");
    const int default_slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, input_thread_slack_ns);
    const int result = allegro_init();
    prctl(PR_SET_TIMERSLACK, static_cast<long>(default_slack));
    return result;
}
#endif

void send_window_requests() {
    if (!_xwin.display) return;
    XLOCK();
    XFlush(_xwin.display);
    // The flush may have read events off the connection the input thread sleeps on.
    hand_queued_events_to_input_thread();
    XUNLOCK();
}

// The pointer timer is the one entry of the library's timer queue at 10 ms: the game's own
// timers run at 50 and 100 ms.
void pointer_shown() {
    send_window_requests();
    if (!(gfx_capabilities & GFX_HW_CURSOR)) return;
    for (int n = 0; n < MAX_TIMERS; ++n) {
        const TIMER_QUEUE& entry = _timer_queue[n];
        if (entry.proc && entry.speed == MSEC_TO_TIMER(10)) {
            remove_int(entry.proc);
            return;
        }
    }
}

bool window_uses_shared_memory() { return _xwin.use_shm; }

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

// On the top-level window the window manager sees (the library draws into a child of it, which
// panels never look at). Xlib wants format-32 property values in longs, whatever a long's size.
void set_window_icon_property(const unsigned long* cardinals, unsigned long count) {
    XLOCK();
    const Atom icon = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
    XChangeProperty(_xwin.display, _xwin.wm_window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cardinals), static_cast<int>(count));
    XFlush(_xwin.display);
    XUNLOCK();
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

void install_x_error_handlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetIOErrorHandler(on_lost_display);
        xlib_error_handler = XSetErrorHandler(on_x_error);
    });
}

// The library does not tell the program when its window is iconified; the window manager's
// property on the managed window does.
void start_window_watch() {
    const Window window = _xwin.wm_window != None ? _xwin.wm_window : _xwin.window;
    if (watch.display || window == None) return;
    watch.stop = eventfd(0, EFD_CLOEXEC);
    if (watch.stop < 0) return;
    watch.display = XOpenDisplay(DisplayString(_xwin.display));
    if (!watch.display) {
        close(watch.stop);
        return;
    }
    XSelectInput(watch.display, window, PropertyChangeMask | StructureNotifyMask);
    watch.reader = std::thread(read_window_events, watch.display, window, watch.stop);
}

void stop_window_watch() {
    if (!watch.display) return;
    const std::uint64_t one = 1;
    // An eventfd counter far from full: the write cannot fail.
    if (write(watch.stop, &one, sizeof one) < 0) std::terminate();
    watch.reader.join();
    close(watch.stop);
    XCloseDisplay(watch.display);
    watch = {};
    pause_frames(false);
}

// The message window outlives the game: a grandchild in a session of its own, its standard
// files on /dev/null, so that nothing waits for it and no terminal or pipe is held open.
void show_error_window(const std::string& text) {
    if (isatty(STDERR_FILENO) || !std::getenv("DISPLAY")) return;
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            closefrom(3);
            // A text that starts with a letter is never read as one of xmessage's options.
            execlp("xmessage", "xmessage", "-title", "Magic Bats: error", "-center", "-buttons",
                   "OK", "-default", "OK", ("Magic Bats could not go on.\n\n" + text).c_str(),
                   static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}
