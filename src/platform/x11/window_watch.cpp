#include "platform/window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xalleg.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "monitor_watch.h"
#include "platform/game_calls.h"

namespace {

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

// A display server going away destroys every window before it closes its connections: Xwayland
// does so as its compositor ends (mutter's end), while it still answers. A connection that the
// server closes soon after is a lost display; one still open then, a window destroyed by another
// program. Nothing is read off the connection, so any thread may ask, Xlib's handlers too.
bool closes_soon(Display* display) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(400);
    pollfd hang_up{ConnectionNumber(display), POLLRDHUP, 0};
    for (auto now = clock::now(); now < end; now = clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        const int ready = poll(&hang_up, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0) return (hang_up.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

[[noreturn]] void end_for_destroyed_window(Display* display) {
    if (closes_soon(display)) end_at_once("error: lost the connection to the display\n");
    end_at_once("error: the window was destroyed by another program\n");
}

XErrorHandler xlib_error_handler = nullptr;

bool is_game_window(XID id) {
    return id != None && (id == _xwin.window || id == _xwin.wm_window || id == _xwin.fs_window);
}

// A window destroyed under the game shows first as a failed present; a frame gone under the
// watch is no matter; other X errors keep Xlib's handling.
int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && is_followed_frame(error->resourceid)) return 0;
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        is_game_window(error->resourceid)) {
        end_for_destroyed_window(display);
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

// The properties that say the window is minimised.
struct state_atoms {
    Atom wm_state, net_wm_state, hidden;
    explicit state_atoms(Display* display)
        : wm_state(XInternAtom(display, "WM_STATE", False)),
          net_wm_state(XInternAtom(display, "_NET_WM_STATE", False)),
          hidden(XInternAtom(display, "_NET_WM_STATE_HIDDEN", False)) {}
};

// A 32-bit property of the window, up to 64 values; empty without one.
std::vector<long> property(Display* display, Window window, Atom name, Atom type) {
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, name, 0, 64, False, type, &got, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

// The window manager's state of the window while minimised: ICCCM's iconic, or EWMH's hidden.
bool minimised(Display* display, Window window, const state_atoms& atoms) {
    const std::vector<long> state = property(display, window, atoms.wm_state, atoms.wm_state);
    if (!state.empty() && state[0] == IconicState) return true;
    const std::vector<long> net = property(display, window, atoms.net_wm_state, XA_ATOM);
    return std::find(net.begin(), net.end(), static_cast<long>(atoms.hidden)) != net.end();
}

// The window's parent: the root once no window manager frames it.
Window parent_of(Display* display, Window window) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    return parent == root ? None : parent;
}

// GNOME keeps a minimised window mapped in its frame, where nobody sees it. A window manager
// that dies leaves its state on a window that the server maps again on the root window, for all
// to see: a window shown outside a frame is never paused.
bool hidden(Display* display, Window window, const state_atoms& atoms) {
    if (!minimised(display, window, atoms)) return false;
    XWindowAttributes attributes{};
    const bool viewable = XGetWindowAttributes(display, window, &attributes) != 0 &&
                          attributes.map_state == IsViewable;
    return !viewable || parent_of(display, window) != None;
}

// What can change whether the window is hidden: its state, its mapping, its parent.
bool shows_or_hides(const XEvent& event, Window window, const state_atoms& atoms) {
    switch (event.type) {
        case PropertyNotify:
            return event.xproperty.atom == atoms.wm_state ||
                   event.xproperty.atom == atoms.net_wm_state;
        case MapNotify:
            return event.xmap.window == window;
        case UnmapNotify:
            return event.xunmap.window == window;
        case ReparentNotify:
            return event.xreparent.window == window;
        default:
            return false;
    }
}

void read_window_events(Display* display, Window window, int stop) {
    const state_atoms atoms(display);
    pause_frames(hidden(display, window, atoms));
    pollfd waits[] = {{ConnectionNumber(display), POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            note_monitor_event(event);
            if (shows_or_hides(event, window, atoms)) pause_frames(hidden(display, window, atoms));
            // An unchanged frame sends nothing, so no present would fail: the watch ends it. A
            // server shutting down destroys every window too: then the round trip fails first,
            // or the connection closes soon after, and the lost display is reported instead.
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                XSync(display, False);
                end_for_destroyed_window(display);
            }
        }
        if (poll(waits, std::size(waits), -1) < 0 && errno != EINTR) return;
        if (waits[1].revents) return;
    }
}

}  // namespace

void install_lost_display_handlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetIOErrorHandler(on_lost_display);
        xlib_error_handler = XSetErrorHandler(on_x_error);
    });
}

// The library does not tell the program when its window is iconified; the window manager's
// property on the managed window does. The watch reads it on a connection of its own.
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
    watch_monitors(watch.display);
    watch_window_place(watch.display, window);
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
