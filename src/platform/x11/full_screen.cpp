#include "platform/full_screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <allegro.h>
#include <poll.h>
#include <xalleg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "input_thread.h"
#include "monitor_watch.h"

namespace {

// A connection of our own for each question, so the library's input thread keeps its own to
// itself; the library's cached screen size is never read, since a resolution change leaves it
// stale.
class connection {
  public:
    connection() : display_(XOpenDisplay(_xwin.display ? DisplayString(_xwin.display) : nullptr)) {}
    ~connection() {
        if (display_) XCloseDisplay(display_);
    }
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;
    Display* get() const { return display_; }

  private:
    Display* display_;
};

screen_area whole_screen(Display* x) {
    XWindowAttributes root{};
    XGetWindowAttributes(x, DefaultRootWindow(x), &root);
    return {0, 0, root.width, root.height};
}

// Set by the window watch's thread, read by the main thread at its next present.
std::atomic<bool> monitor_change{false};
int randr_event_base = -1;

bool holds(const screen_area& a, int x, int y) {
    return x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
}

// The monitors as RandR 1.5 reports them, the primary first; none without RandR 1.5.
std::vector<screen_area> monitors(Display* x) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(x, &event_base, &error_base) || !XRRQueryVersion(x, &major, &minor) ||
        major * 100 + minor < 105)
        return {};
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(x, DefaultRootWindow(x), True, &count);
    std::vector<screen_area> found;
    for (int n = 0; n < count; ++n) {
        const screen_area a{info[n].x, info[n].y, info[n].width, info[n].height};
        if (info[n].primary) {
            found.insert(found.begin(), a);
        } else {
            found.push_back(a);
        }
    }
    if (info) XRRFreeMonitors(info);
    return found;
}

// The window's middle on the desktop.
bool window_centre(Display* x, int& cx, int& cy) {
    if (_xwin.wm_window == None) return false;
    XWindowAttributes a{};
    Window child = None;
    return XGetWindowAttributes(x, _xwin.wm_window, &a) &&
           XTranslateCoordinates(x, _xwin.wm_window, DefaultRootWindow(x), a.width / 2,
                                 a.height / 2, &cx, &cy, &child);
}

// The window manager's answer shows as the window at the monitor's corner and size.
bool covers(Display* x, Window w, const screen_area& monitor) {
    Window child = None;
    int left = -1, top = -1;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    XWindowAttributes a{};
    XGetWindowAttributes(x, w, &a);
    return screen_area{left, top, a.width, a.height} == monitor;
}

}  // namespace

screen_area primary_monitor() {
    const connection x;
    if (!x.get()) return {};
    const std::vector<screen_area> all = monitors(x.get());
    return all.empty() ? whole_screen(x.get()) : all.front();
}

// Off every monitor (a window dragged into a gap between two), the primary one.
screen_area window_monitor() {
    const connection x;
    if (!x.get()) return {};
    const std::vector<screen_area> all = monitors(x.get());
    if (all.empty()) return whole_screen(x.get());
    int cx = 0, cy = 0;
    if (window_centre(x.get(), cx, cy)) {
        for (const screen_area& a : all)
            if (holds(a, cx, cy)) return a;
    }
    return all.front();
}

namespace {

// A root or window property of 32-bit values (CARDINALs, or a WINDOW); empty where there is none.
std::vector<long> cardinals(Display* x, Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
}

screen_area overlap(const screen_area& a, const screen_area& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

std::optional<frame_sizes> frame_extents(Display* x, Window w) {
    const std::vector<long> e = cardinals(x, w, "_NET_FRAME_EXTENTS");
    if (e.size() != 4) return std::nullopt;
    return frame_sizes{static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]),
                       static_cast<int>(e[3])};
}

// Where nothing has announced itself as the window manager, nobody would answer.
bool window_manager_runs(Display* x) {
    return !cardinals(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK").empty() ||
           XGetSelectionOwner(x, XInternAtom(x, "WM_S0", False)) != None;
}

void ask_frame_extents(Display* x, Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(x);
}

}  // namespace

// _NET_WORKAREA is one box per desktop over every monitor: the primary monitor's part of it.
screen_area work_area() {
    const connection x;
    if (!x.get()) return {};
    const std::vector<screen_area> all = monitors(x.get());
    const screen_area monitor = all.empty() ? whole_screen(x.get()) : all.front();
    const Window root = DefaultRootWindow(x.get());
    const std::vector<long> areas = cardinals(x.get(), root, "_NET_WORKAREA");
    const std::vector<long> current = cardinals(x.get(), root, "_NET_CURRENT_DESKTOP");
    std::size_t at = current.empty() ? 0 : 4 * static_cast<std::size_t>(current.front());
    if (at + 4 > areas.size()) at = 0;
    if (areas.size() < 4) return monitor;
    const screen_area work =
        overlap(monitor, {static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]),
                          static_cast<int>(areas[at + 2]), static_cast<int>(areas[at + 3])});
    return work.w > 0 ? work : monitor;
}

// The window manager sets _NET_FRAME_EXTENTS when asked, before the window is mapped; a window
// manager that does not do so leaves the window unframed as far as the fit knows.
frame_sizes window_frame() {
    const connection x;
    const Window w = _xwin.wm_window;
    if (!x.get() || w == None || !window_manager_runs(x.get())) return {};
    XSelectInput(x.get(), w, PropertyChangeMask);
    if (const auto known = frame_extents(x.get(), w)) return *known;
    ask_frame_extents(x.get(), w);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    pollfd ready{ConnectionNumber(x.get()), POLLIN, 0};
    for (;;) {
        while (XPending(x.get()) > 0) {
            XEvent event;
            XNextEvent(x.get(), &event);
            if (event.type == PropertyNotify)
                if (const auto told = frame_extents(x.get(), w)) return *told;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    }
    return frame_extents(x.get(), w).value_or(frame_sizes{});
}

// The window manager fills the monitor the window is on: the window goes there first, and the
// request follows it on the same connection, so it is handled after the move.
void show_full_screen(const screen_area& monitor) {
    const connection x;
    if (!x.get()) return;
    XMoveWindow(x.get(), _xwin.wm_window, monitor.x, monitor.y);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = _xwin.wm_window;
    event.xclient.message_type = XInternAtom(x.get(), "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(x.get(), "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // asked by the application
    XSendEvent(x.get(), DefaultRootWindow(x.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(x.get(), False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!covers(x.get(), _xwin.wm_window, monitor) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// On the library's connection, under its lock, which the keyboard callback already holds.
bool fullscreen_key_down() {
    if (!_xwin.display) return false;
    XLOCK();
    char keys[32] = {};
    const KeyCode f11 = XKeysymToKeycode(_xwin.display, XK_F11);
    XQueryKeymap(_xwin.display, keys);
    // The round trip may have read events off the connection the input thread sleeps on.
    hand_queued_events_to_input_thread();
    XUNLOCK();
    return f11 != 0 && (keys[f11 / 8] >> (f11 % 8) & 1);
}

// The library's new windowed mode already brings the window back to its size.
void show_as_plain_window() {}

bool monitors_changed() { return monitor_change.exchange(false); }

void watch_monitors(Display* display) {
    int error_base = 0;
    if (!XRRQueryExtension(display, &randr_event_base, &error_base)) return;
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
}

void note_monitor_event(const XEvent& event) {
    if (event.type == ConfigureNotify ||
        (randr_event_base >= 0 && event.type == randr_event_base + RRScreenChangeNotify))
        monitor_change = true;
}
