#include "platform/full_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <allegro.h>
#include <poll.h>
#include <xalleg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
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

// Where the window is while it is a plain window, its top-left corner on the desktop as the
// watch last heard (the player may drag it anywhere), packed into one word; and the size it has
// then, set by the main thread. Kept apart from any full-screen place: sizes differ.
constexpr long long unknown = std::numeric_limits<long long>::min();
std::atomic<long long> plain_corner{unknown};
std::atomic<long long> plain_size{unknown};
// The corner taken as full screen began, where F11 brings the window back to.
long long corner_before_full_screen = unknown;

// A window manager that states no frame when asked (weston) may still draw one, and shows it
// once it has framed and placed the window. The watch follows the frame the window is put in
// and hears it move into place; the main thread then reads it, once.
std::atomic<bool> frame_unstated{false};
std::atomic<Window> followed_frame{None};
std::atomic<long long> frame_followed_since{0};  // steady clock milliseconds
std::atomic<bool> frame_placed{false};
std::atomic<bool> frame_learned{false};
long long frame_start = unknown;  // the watch's own: where the frame was when first seen
Window watched_window = None;     // the watch's own: the game's window it reads

long long pack(int a, int b) {
    return static_cast<long long>(static_cast<unsigned>(a)) << 32 | static_cast<unsigned>(b);
}
int first_of(long long packed) { return static_cast<int>(static_cast<unsigned>(packed >> 32)); }
int second_of(long long packed) { return static_cast<int>(static_cast<unsigned>(packed)); }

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

bool at(Display* x, Window w, int left, int top) {
    Window child = None;
    int l = 0, t = 0;
    return XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &l, &t, &child) && l == left &&
           t == top;
}

// The widths of the window manager's frame left of and above the window; none without one.
std::pair<int, int> frame_left_and_top(Display* x, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x, w, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                       &type, &format, &count, &after, &data);
    std::pair<int, int> extents{0, 0};
    if (data && format == 32 && count == 4) {
        const long* sides = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        extents = {static_cast<int>(sides[0]), static_cast<int>(sides[2])};
    }
    if (data) XFree(data);
    return extents;
}

// Waits up to a second for a state of the window.
template <typename F>
bool within_a_second(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A window mapped anew is placed by the window manager's own rule: once it is shown, it is
// moved where it was. The move places the frame's corner; a window manager that reads it
// otherwise is given the difference once more.
void put_back(Display* x, long long corner) {
    const Window w = _xwin.wm_window;
    if (corner == unknown || !within_a_second([&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
        }))
        return;
    const int left = first_of(corner), top = second_of(corner);
    const auto [frame_left, frame_top] = frame_left_and_top(x, w);
    XMoveWindow(x, w, left - frame_left, top - frame_top);
    XSync(x, False);
    if (within_a_second([&] { return at(x, w, left, top); })) return;
    Window child = None;
    int l = left, t = top;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &l, &t, &child);
    XMoveWindow(x, w, 2 * left - l - frame_left, 2 * top - t - frame_top);
    XSync(x, False);
    within_a_second([&] { return at(x, w, left, top); });
}

bool sized(Display* x, Window w, int width, int height) {
    XWindowAttributes a{};
    return XGetWindowAttributes(x, w, &a) && a.width == width && a.height == height;
}

// Asks the window manager to add or remove the window's full-screen state.
void send_full_screen_state(Display* x, bool full) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = _xwin.wm_window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = full ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // asked by the application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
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
// manager that does not do so leaves the window unframed as far as the fit knows, until the
// frame it draws is seen (frame_drawn_around_window).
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
    const auto told = frame_extents(x.get(), w);
    frame_unstated = !told;
    return told.value_or(frame_sizes{});
}

// The window manager fills the monitor the window is on: the window goes there first, and the
// request follows it on the same connection, so it is handled after the move.
void show_full_screen(const screen_area& monitor) {
    const connection x;
    if (!x.get()) return;
    corner_before_full_screen = plain_corner;
    XMoveWindow(x.get(), _xwin.wm_window, monitor.x, monitor.y);
    send_full_screen_state(x.get(), true);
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

// Some window managers (sway, weston) keep a window's full-screen state through the library's
// new windowed mode, which leaves the picture in a corner of a monitor-sized window: they are
// asked to drop it, and the window to take its own size again, the size of the library's window
// inside it. Others have already done so, and nothing changes. Then it goes back where it was.
void show_as_plain_window() {
    const connection x;
    if (!x.get() || _xwin.wm_window == None) return;
    XWindowAttributes inner{};
    if (!XGetWindowAttributes(x.get(), _xwin.window, &inner)) return;
    plain_size = pack(inner.width, inner.height);
    send_full_screen_state(x.get(), false);
    XResizeWindow(x.get(), _xwin.wm_window, inner.width, inner.height);
    XSync(x.get(), False);
    within_a_second([&] { return sized(x.get(), _xwin.wm_window, inner.width, inner.height); });
    put_back(x.get(), corner_before_full_screen);
    corner_before_full_screen = unknown;
}

namespace {

long long steady_milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The window's ancestor that is a child of the root window: its frame, or the window itself.
Window top_level(Display* display, Window window) {
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
        if (children) XFree(children);
        if (parent == root || parent == None) return window;
        window = parent;
    }
}

// On the watch's connection: the frame's moves are heard from now on.
void follow_frame(Display* display, Window window) {
    if (!frame_unstated || frame_learned) return;
    const Window frame = top_level(display, window);
    if (frame == None || frame == window) return;
    frame_placed = false;
    frame_followed_since = steady_milliseconds();
    followed_frame = frame;
    XSelectInput(display, frame, StructureNotifyMask);
    XWindowAttributes a{};
    frame_start = XGetWindowAttributes(display, frame, &a) ? pack(a.x, a.y) : unknown;
}

// Only the frames followed send the watch events of windows other than the game's and the root.
bool of_a_frame(const XEvent& event) {
    return event.xany.window != watched_window &&
           event.xany.window != DefaultRootWindow(event.xany.display);
}

// A frame too tall (or too wide) for the free part of the screen is put as high (as far left)
// as the window manager lets windows go: what lies above (left of) it is kept clear, though no
// property says so (weston's panel).
screen_area free_part_shown(screen_area work, const screen_area& frame) {
    if (frame.y > work.y && frame.y + frame.h > work.y + work.h) {
        work.h -= frame.y - work.y;
        work.y = frame.y;
    }
    if (frame.x > work.x && frame.x + frame.w > work.x + work.w) {
        work.w -= frame.x - work.x;
        work.x = frame.x;
    }
    return work;
}

// A frame that never moves is read after a second: a window manager may place it before it
// maps it.
constexpr long long frame_wait_milliseconds = 1000;

}  // namespace

bool is_followed_frame(unsigned long id) { return id != None && id == followed_frame; }

// Read on a connection of the main thread's own; where the window is in no frame now (shown
// anew), the next frame it is put in is followed instead.
std::optional<drawn_frame> frame_drawn_around_window() {
    if (frame_learned || !frame_unstated) return std::nullopt;
    const Window frame = followed_frame;
    if (frame == None ||
        (!frame_placed && steady_milliseconds() - frame_followed_since < frame_wait_milliseconds))
        return std::nullopt;
    const connection x;
    const Window w = _xwin.wm_window;
    XWindowAttributes inner{}, outer{};
    Window child = None;
    int left = 0, top = 0;
    if (!x.get() || top_level(x.get(), w) != frame || !XGetWindowAttributes(x.get(), w, &inner) ||
        !XGetWindowAttributes(x.get(), frame, &outer) ||
        !XTranslateCoordinates(x.get(), w, DefaultRootWindow(x.get()), 0, 0, &left, &top, &child)) {
        followed_frame = None;
        return std::nullopt;
    }
    frame_learned = true;
    const screen_area placed{outer.x, outer.y, outer.width + 2 * outer.border_width,
                             outer.height + 2 * outer.border_width};
    const frame_sizes sizes{left - placed.x, placed.x + placed.w - left - inner.width,
                            top - placed.y, placed.y + placed.h - top - inner.height};
    return drawn_frame{free_part_shown(work_area(), placed), sizes};
}

bool monitors_changed() { return monitor_change.exchange(false); }

void note_plain_window(int w, int h, int left, int top) {
    plain_size = pack(w, h);
    plain_corner = pack(left, top);
}

void watch_monitors(Display* display) {
    int error_base = 0;
    if (!XRRQueryExtension(display, &randr_event_base, &error_base)) return;
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
}

void note_monitor_event(const XEvent& event) {
    // The frame moved from where it was made: placed where the window manager wants it.
    if (of_a_frame(event)) {
        if (event.type == ConfigureNotify && event.xconfigure.window == followed_frame &&
            pack(event.xconfigure.x, event.xconfigure.y) != frame_start)
            frame_placed = true;
        return;
    }
    if (event.type == ConfigureNotify ||
        (randr_event_base >= 0 && event.type == randr_event_base + RRScreenChangeNotify))
        monitor_change = true;
    note_window_place(event);
}

namespace {

// What the watch has seen of the window, in the order the server told it: a window manager that
// lets go of the window as it is unmapped puts it on the root window at its frame's corner,
// which is no place of the player's.
struct seen_window {
    bool mapped = false, framed = false;
};
seen_window seen;

}  // namespace

void watch_window_place(Display* display, Window window) {
    XWindowAttributes a{};
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    seen.mapped = XGetWindowAttributes(display, window, &a) && a.map_state != IsUnmapped;
    seen.framed = XQueryTree(display, window, &root, &parent, &children, &count) && parent != root;
    if (children) XFree(children);
    watched_window = window;
    if (seen.framed) follow_frame(display, window);
    Window child = None;
    int left = 0, top = 0;
    if (seen.mapped && pack(a.width, a.height) == plain_size &&
        XTranslateCoordinates(display, window, a.root, 0, 0, &left, &top, &child))
        plain_corner = pack(left, top);
}

// Inside a frame only the window manager's made-up ConfigureNotify tells where the window is on
// the desktop; on the root window the server's own does too.
void note_window_place(const XEvent& event) {
    switch (event.type) {
        case MapNotify:
            seen.mapped = true;
            break;
        case UnmapNotify:
            seen.mapped = false;
            break;
        case ReparentNotify:
            seen.framed = event.xreparent.parent != DefaultRootWindow(event.xreparent.display);
            if (seen.framed) follow_frame(event.xreparent.display, event.xreparent.window);
            break;
        case ConfigureNotify: {
            const XConfigureEvent& c = event.xconfigure;
            if (seen.mapped && (c.send_event || !seen.framed) &&
                pack(c.width, c.height) == plain_size)
                plain_corner = pack(c.x, c.y);
            break;
        }
        default:
            break;
    }
}
