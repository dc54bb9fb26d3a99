#include "platform/window_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xalleg.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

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

XErrorHandler xlib_error_handler = nullptr;

bool is_game_window(XID id) {
    return id != None && (id == _xwin.window || id == _xwin.wm_window || id == _xwin.fs_window);
}

// A window destroyed under the game shows first as a failed present; other X errors keep
// Xlib's handling.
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

// A window manager that dies leaves WM_STATE Iconic on a window that the server maps again: a
// window that can be seen is never paused.
bool hidden(Display* display, Window window, Atom wm_state) {
    XWindowAttributes attributes{};
    const bool viewable = XGetWindowAttributes(display, window, &attributes) != 0 &&
                          attributes.map_state == IsViewable;
    return !viewable && iconified(display, window, wm_state);
}

// What can change whether the window is hidden: its state, its mapping, its parent.
bool shows_or_hides(const XEvent& event, Window window, Atom wm_state) {
    switch (event.type) {
        case PropertyNotify:
            return event.xproperty.atom == wm_state;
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
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    pause_frames(hidden(display, window, wm_state));
    pollfd waits[] = {{ConnectionNumber(display), POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            note_monitor_event(event);
            if (shows_or_hides(event, window, wm_state))
                pause_frames(hidden(display, window, wm_state));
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
