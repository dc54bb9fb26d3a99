/*
 * Reaches the X server through Xlib so that the tests can find, inspect and steer a window from
 * outside its own process. Most helpers open a short-lived connection in `display`, make their
 * requests and call `check`, which turns an X error recorded by `on_x_error` into an exception.
 * Nothing but the error handler's state is shared between calls: the set of connections it answers
 * for, the handler it replaced and the error text of each thread. The watching classes and the
 * panel hold a connection for their whole life instead, because the server ties event selections
 * and windows to the client that made them.
 */
#include "x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

// Xlib's default reaction to an X error is to end the process, which would take the test runner
// with it and leave no report. Errors on our own connections become exceptions instead, which
// fail the test that made the request, with the error's text.
std::mutex ours_lock;
// The connections of live `display` objects, from constructor to destructor. Every access holds
// ours_lock.
std::set<Display*> ours;
// The handler that was in place before on_x_error; errors on connections outside `ours` are passed
// on to it.
XErrorHandler library_handler = nullptr;
// Empty means no error. It is kept per thread, so tests on different threads do not see each
// other's errors.
thread_local std::string x_error_text;

// Xlib calls this from inside its own C code, so it only records the error and leaves the throwing
// to `check`.
int on_x_error(Display* d, XErrorEvent* e) {
    {
        std::lock_guard<std::mutex> hold(ours_lock);
        if (!ours.count(d)) return library_handler ? library_handler(d, e) : 0;
    }
    char text[256] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    // Reading a property of a destroyed window, for example, gives "BadWindow (invalid Window
    // parameter) (request 20)".
    x_error_text = std::string(text) + " (request " + std::to_string(e->request_code) + ")";
    return 0;
}

// A busy Xvfb refuses a share of quick successive connections (connect() fails with EAGAIN;
// about one in eight on this machine when a test opens them back to back), so a refusal is
// tried again for up to two seconds.
Display* open_display() {
    Display* d = nullptr;
    // With DISPLAY unset there is no server to wait for, so the wait ends at once. Either way the
    // result may be null, and each caller has to test for it.
    within([&] { return (d = XOpenDisplay(nullptr)) || !std::getenv("DISPLAY"); },
           std::chrono::seconds(2));
    return d;
}

// One helper's connection, opened by the member initialiser before the constructor body runs. If
// that fails the constructor throws and the destructor does not run, so it never closes a null
// connection.
struct display {
    Display* d = open_display();
    display() {
        if (!d) throw ::x_error("no X display");
        // Installed once only: a second XSetErrorHandler would return on_x_error as the previous
        // handler, and an error on a foreign connection would then be passed back to on_x_error
        // itself.
        static std::once_flag installed;
        std::call_once(installed, [] { library_handler = XSetErrorHandler(on_x_error); });
        std::lock_guard<std::mutex> hold(ours_lock);
        ours.insert(d);
        // Drops text left by an earlier helper on this thread that did not call `check`, so that
        // it is not blamed on this one.
        x_error_text.clear();
    }
    // The lock is released before XCloseDisplay, which syncs with the server and may still deliver
    // an error: on_x_error takes the same lock and would deadlock.
    ~display() {
        {
            std::lock_guard<std::mutex> hold(ours_lock);
            ours.erase(d);
        }
        XCloseDisplay(d);
    }
    // Throws the first X error that the requests so far have caused.
    void check(const char* doing) {
        // Requests are buffered and their errors arrive later, so a round trip is needed before
        // the text can be trusted to be complete. Without it a request to a vanished window could
        // pass as a success.
        XSync(d, False);
        if (!x_error_text.empty())
            throw ::x_error(std::string("X error while ") + doing + ": " + x_error_text);
    }
};

// Searches depth first: the window itself, then each child's subtree. The title must match
// exactly, and 0 means no match. The whole tree is walked because a window manager may have put
// the window inside a frame, where it is no longer a child of the root.
Window find_window(Display* d, Window top, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, top, &name) && name) {
        const bool found = title == name;
        XFree(name);
        if (found) return top;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window hit = 0;
    if (XQueryTree(d, top, &root, &parent, &children, &count)) {
        // Stops at the first hit, but falls through so that the list of children is still freed.
        for (unsigned i = 0; i < count && !hit; ++i) hit = find_window(d, children[i], title);
        if (children) XFree(children);
    }
    return hit;
}

}  // namespace

// The header holds the connection as void*, which keeps Xlib's names and macros out of the tests
// that include it.
held_connection::held_connection() : display_(open_display()) {
    if (!display_) throw ::x_error("the display accepts no connection");
}

held_connection::~held_connection() { XCloseDisplay(static_cast<Display*>(display_)); }

// The shell splits and expands the arguments, so a caller must quote whatever has to stay one
// word. Output is discarded; a missing xdotool also yields false, as the shell then exits with
// 127.
bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

unsigned long wait_for_window(const std::string& title, int timeout_ms) {
    display x;
    Window found = 0;
    within(
        [&] {
            found = find_window(x.d, DefaultRootWindow(x.d), title);
            // A window may vanish while the tree is walked; that is not this search's error.
            x_error_text.clear();
            return found != 0;
        },
        std::chrono::milliseconds(timeout_ms));
    return found;
}

void send_close_request(unsigned long window) {
    display x;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x.d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. This is only a request: returning does not mean that the window has closed.
    XSendEvent(x.d, window, False, NoEventMask, &event);
    x.check("sending the close request");
}

void send_maximise_request(unsigned long window, bool maximised) {
    display x;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x.d, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximised ? 1 : 0;  // add or remove
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 2;  // asked by the player, through a pager or a task bar
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens. Both directions travel in one message, so they change together.
    XSendEvent(x.d, DefaultRootWindow(x.d), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    x.check("sending the maximise request");
}

bool maximised(unsigned long window) {
    display x;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.d, window, XInternAtom(x.d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                       &type, &format, &count, &left, &data);
    x.check("reading the window's state");
    const Atom vert = XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
               horz = XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    bool up = false, across = false;
    // Format-32 items arrive as longs whatever the width of a long, which is why they can be read
    // as Atoms. A missing property leaves type at None, and the answer is then false, as it is for
    // a window maximised one way only.
    if (data && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long n = 0; n < count; ++n) {
            up = up || atoms[n] == vert;
            across = across || atoms[n] == horz;
        }
    }
    if (data) XFree(data);
    return up && across;
}

std::vector<unsigned long> cardinal_property(unsigned long window, const std::string& name) {
    display x;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB is read; a 256 x 256 icon needs 65,538 units,
    // two for its size and the rest for its pixels.
    XGetWindowProperty(x.d, window, XInternAtom(x.d, name.c_str(), False), 0, 1 << 20, False,
                       XA_CARDINAL, &type, &format, &count, &left, &data);
    x.check("reading a window property");
    std::vector<unsigned long> values;
    // Xlib hands format-32 values over in longs, sign-extended where a long is wider
    if (data && type == XA_CARDINAL && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        // Where a long has 64 bits, 0xff404040 arrives as 0xffffffffff404040, and the mask
        // restores it.
        for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xffffffffu);
    }
    if (data) XFree(data);
    return values;
}

image capture(unsigned long window, int x0, int y0, int w, int h) {
    display x;
    // The block is relative to the window's own corner. The server refuses one that is not
    // viewable or that reaches off the screen, and `check` then throws before the null test below.
    XImage* shot = XGetImage(x.d, window, x0, y0, w, h, AllPlanes, ZPixmap);
    x.check("capturing the window");
    if (!shot) throw ::x_error("cannot capture the window");
    image out{w, h, std::vector<std::uint32_t>(w * h)};
    for (int y = 0; y < h; ++y) {
        // Rows follow one another from the top: with w = 640, pixel (3, 2) lands at index 1283.
        // The mask keeps the low 24 bits, dropping any padding or alpha above the colour.
        for (int xx = 0; xx < w; ++xx) out.px[y * w + xx] = XGetPixel(shot, xx, y) & 0xffffff;
    }
    XDestroyImage(shot);
    return out;
}

placement placement_of(unsigned long window) {
    display x;
    Window child = 0;
    placement p;
    // Translating the window's origin to the root gives its place on the screen. The x and y of
    // its attributes are relative to its parent, which may be a frame.
    XTranslateCoordinates(x.d, window, DefaultRootWindow(x.d), 0, 0, &p.x, &p.y, &child);
    XWindowAttributes a{};
    XGetWindowAttributes(x.d, window, &a);
    x.check("reading the window's place");
    p.w = a.width;
    p.h = a.height;
    return p;
}

bool window_manager_running() {
    display x;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.d, DefaultRootWindow(x.d),
                       XInternAtom(x.d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                       &type, &format, &count, &left, &data);
    if (data) XFree(data);
    return type == XA_WINDOW && count == 1;
}

bool lies_inside(const placement& p, const placement& area) {
    // Shared edges count as inside: in an area 1920 wide, a window of 1600 fits at x = 320 but not
    // at 321.
    return p.x >= area.x && p.y >= area.y && p.x + p.w <= area.x + area.w &&
           p.y + p.h <= area.y + area.h;
}

std::string text_of(const placement& p) {
    return std::to_string(p.w) + " x " + std::to_string(p.h) + " at " + std::to_string(p.x) + ", " +
           std::to_string(p.y);
}

placement screen_of_display() {
    display x;
    return {0, 0, DisplayWidth(x.d, DefaultScreen(x.d)), DisplayHeight(x.d, DefaultScreen(x.d))};
}

bool iconic(unsigned long window) {
    display x;
    const Atom state = XInternAtom(x.d, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The property's type is the WM_STATE atom too, hence `state` twice. The first item is the
    // state; a window without the property counts as not iconic.
    XGetWindowProperty(x.d, window, state, 0, 2, False, state, &type, &format, &count, &left,
                       &data);
    x.check("reading the window's state");
    const bool is_iconic =
        data && format == 32 && count >= 1 && *reinterpret_cast<long*>(data) == IconicState;
    if (data) XFree(data);
    return is_iconic;
}

bool viewable(unsigned long window) {
    display x;
    XWindowAttributes a{};
    XGetWindowAttributes(x.d, window, &a);
    x.check("reading the window's attributes");
    return a.map_state == IsViewable;
}

namespace {

// Whether window is the ancestor window or lies inside it.
bool within_window(Display* d, Window window, Window ancestor) {
    // Climbs from parent to parent. The loop condition answers first, so an ancestor that is the
    // root itself is still found before the root test below gives up.
    while (window != None && window != ancestor) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (window == root) return false;
        window = parent;
    }
    return window == ancestor;
}

}  // namespace

bool has_keyboard_focus(unsigned long window) {
    display x;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x.d, &focus, &revert);
    if (focus == PointerRoot) {
        // No window holds the focus: the keys go to the window under the pointer.
        Window root = None, child = None;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // Each query returns the child under the pointer, so the descent ends at the innermost
        // window there.
        focus = DefaultRootWindow(x.d);
        while (XQueryPointer(x.d, focus, &root, &child, &rx, &ry, &wx, &wy, &mask) && child)
            focus = child;
    }
    const bool inside = focus != None && within_window(x.d, focus, window);
    x.check("reading the keyboard focus");
    return inside;
}

bool key_to(unsigned long window, const std::string& keys) {
    // xdotool is given no window, so the keys go wherever the focus is; nothing is typed if the
    // wait fails.
    return within([&] { return has_keyboard_focus(window); }) && xdotool("key " + keys);
}

window_maps::window_maps(unsigned long window) : display_(open_display()), window_(window) {
    if (!display_) throw ::x_error("the display accepts no connection");
    Display* d = static_cast<Display*>(display_);
    // Event selections belong to each client, so this leaves the game's own untouched. The sync
    // makes sure the selection is in force before the constructor returns, so that a map right
    // afterwards is counted.
    XSelectInput(d, window_, StructureNotifyMask);
    XSync(d, False);
}

window_maps::~window_maps() { XCloseDisplay(static_cast<Display*>(display_)); }

int window_maps::count() {
    Display* d = static_cast<Display*>(display_);
    // A round trip first: every map the server has made by now is then in the queue.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        // Adds 1 for a map of this window and 0 for other events, such as its unmaps and moves.
        // The total carries over: after a call that returned 1, two more maps make the next return
        // 3.
        count_ += event.type == MapNotify && event.xmap.window == window_;
    }
    return count_;
}

bottom_panel::bottom_panel(int rows) : display_(open_display()) {
    if (!display_) throw ::x_error("the display accepts no connection");
    Display* d = static_cast<Display*>(display_);
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    const Window panel =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 0, h - rows, w, rows, 0, 0, 0x404040);
    // Where it asks to be, or a window manager places it as it would any window.
    XSizeHints place{};
    place.flags = USPosition | PPosition;
    place.x = 0;
    place.y = h - rows;
    XSetWMNormalHints(d, panel, &place);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    // The type and the struts are set before the window is first mapped, so that the window
    // manager finds them when it takes the panel on.
    XChangeProperty(d, panel, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then the start and end of each: the bottom across the screen.
    const long strut[12] = {0, 0, 0, rows, 0, 0, 0, 0, 0, 0, 0, w - 1};
    // On a 1920 x 1440 screen with rows = 40, the panel starts at y = 1400 and reserves 40 rows
    // from x = 0 to 1919; the work area must then end at 1400 or above.
    XChangeProperty(d, panel, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    // The older form of the property, which has only the first four widths, for window managers
    // that do not read the partial one.
    XChangeProperty(d, panel, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    // A window manager that has only just announced itself may not yet look at new windows, and
    // misses a panel mapped then: it is mapped again until the work area leaves its rows.
    const auto clear = [&] {
        const placement work = work_area_of_display();
        return work.y + work.h <= h - rows;
    };
    bool taken = false;
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!taken && std::chrono::steady_clock::now() < end) {
        // Unmapping first makes the next map a fresh request to the window manager; mapping a
        // window that is already mapped does nothing.
        XUnmapWindow(d, panel);
        XMapWindow(d, panel);
        XSync(d, False);
        taken = within(clear, std::chrono::milliseconds(500));
    }
    if (!taken) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        XCloseDisplay(d);
        const placement work = work_area_of_display();
        throw ::x_error("the window manager did not keep the panel's " + std::to_string(rows) +
                        " rows clear: the work area is " + std::to_string(work.w) + " x " +
                        std::to_string(work.h) + " at " + std::to_string(work.x) + ", " +
                        std::to_string(work.y));
    }
}

// The server destroys a client's windows when its connection closes, so the panel goes with it.
bottom_panel::~bottom_panel() { XCloseDisplay(static_cast<Display*>(display_)); }

placement work_area_of_display() {
    display x;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.d, DefaultRootWindow(x.d), XInternAtom(x.d, "_NET_WORKAREA", False), 0, 4,
                       False, XA_CARDINAL, &type, &format, &count, &left, &data);
    placement work{0, 0, DisplayWidth(x.d, DefaultScreen(x.d)),
                   DisplayHeight(x.d, DefaultScreen(x.d))};
    // The property holds x, y, width and height for each desktop, so reading four items takes the
    // first desktop only. Otherwise the whole screen set above stands.
    if (data && format == 32 && count == 4) {
        const auto* l = reinterpret_cast<const long*>(data);
        work = {static_cast<int>(l[0]), static_cast<int>(l[1]), static_cast<int>(l[2]),
                static_cast<int>(l[3])};
    }
    if (data) XFree(data);
    return work;
}

placement frame_of(unsigned long window) {
    display x;
    Window top = window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x.d, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        // The last window below the root is the frame. Its parent is the root, so its x and y are
        // already screen coordinates.
        if (parent == root || parent == 0) break;
        top = parent;
    }
    XWindowAttributes a{};
    XGetWindowAttributes(x.d, top, &a);
    x.check("reading the window's frame");
    // The place and size of a top-level window leave out its border.
    return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

placement visible_frame_of(unsigned long window) {
    const placement w = placement_of(window);
    display x;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.d, window, XInternAtom(x.d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                       XA_CARDINAL, &type, &format, &count, &left, &data);
    // Checked before frame_of, whose own `display` clears this thread's error text.
    x.check("reading the window's frame extents");
    placement seen = frame_of(window);
    if (data && format == 32 && count == 4) {
        const auto* e = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        // A window of 800 x 600 at 100, 130 with extents 1, 1, 30, 1 gives 802 x 631 at 99, 100.
        seen = {w.x - static_cast<int>(e[0]), w.y - static_cast<int>(e[2]),
                w.w + static_cast<int>(e[0] + e[1]), w.h + static_cast<int>(e[2] + e[3])};
    }
    if (data) XFree(data);
    return seen;
}

bool resizable(unsigned long window) {
    display x;
    XSizeHints hints{};
    long given = 0;
    const bool read = XGetWMNormalHints(x.d, window, &hints, &given);
    x.check("reading the window's size hints");
    // Without a maximum size nothing fixes the window. A missing minimum counts as 0 below, while
    // an equal minimum and maximum in either direction gives false.
    if (!read || !(hints.flags & PMaxSize)) return true;
    const int min_w = hints.flags & PMinSize ? hints.min_width : 0;
    const int min_h = hints.flags & PMinSize ? hints.min_height : 0;
    return hints.max_width > min_w && hints.max_height > min_h;
}

focus_changes::focus_changes(unsigned long window) : display_(open_display()), window_(window) {
    if (!display_) throw ::x_error("the display accepts no connection");
    Display* d = static_cast<Display*>(display_);
    XSelectInput(d, window_, FocusChangeMask);
    XSync(d, False);
}

focus_changes::~focus_changes() { XCloseDisplay(static_cast<Display*>(display_)); }

bool focus_changes::lost_and_back() {
    Display* d = static_cast<Display*>(display_);
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        // A grab's focus events (the window manager's keys) are no change of the focus.
        if (event.xfocus.window != window_ || event.xfocus.mode == NotifyGrab ||
            event.xfocus.mode == NotifyUngrab || event.xfocus.detail == NotifyPointer)
            continue;
        // lost_ stays set once the focus has gone, while focused_ follows the latest event, and
        // both carry over between calls. A first FocusIn alone therefore gives false; a FocusOut
        // followed by a FocusIn gives true.
        if (event.type == FocusOut) lost_ = true;
        focused_ = event.type == FocusIn;
    }
    return lost_ && focused_;
}
