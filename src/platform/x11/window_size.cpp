#include "platform/window_size.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro.h>
#include <xalleg.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "input_thread.h"
#include "monitor_watch.h"

namespace {

// The library fixes the window manager's window at each graphics mode: it resizes that window,
// sets its minimum and maximum size to the mode's, and unmaps and maps it again, after which the
// window manager treats it as a new window (placed anew, no longer maximised). A stand-in
// window, a child of an unmapped one so that nobody ever sees it, takes all of that in its
// place; the library's own window, which the picture is drawn in, is resized inside the frame
// as it stands. Made and dropped under the library's lock, on its connection, where the
// library waits for the stand-in's map.
struct stand_in {
    Window holder = None, window = None;
};

stand_in make_stand_in() {
    Display* x = _xwin.display;
    stand_in s;
    s.holder = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    s.window = XCreateSimpleWindow(x, s.holder, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(x, s.window, StructureNotifyMask);
    return s;
}

// The library gave the stand-in the window's hints with a new icon pixmap and mask: freed with
// it, as they would be on the server for the game's life otherwise.
void drop_stand_in(const stand_in& s) {
    Display* x = _xwin.display;
    if (XWMHints* hints = XGetWMHints(x, s.window)) {
        if (hints->flags & IconPixmapHint) XFreePixmap(x, hints->icon_pixmap);
        if (hints->flags & IconMaskHint) XFreePixmap(x, hints->icon_mask);
        XFree(hints);
    }
    XDestroyWindow(x, s.holder);
}

// The library's pointer put where the real pointer is, without moving the real one: in the
// middle of an edge's drag it is on the frame, outside the window. And the window's corner
// noted with its new size.
void follow_pointer_and_place(int w, int h) {
    Window root = None, child = None;
    int root_x = 0, root_y = 0, x = w / 2, y = h / 2, left = 0, top = 0;
    unsigned buttons = 0;
    XLOCK();
    XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x, &root_y, &x, &y, &buttons);
    const bool placed =
        XTranslateCoordinates(_xwin.display, _xwin.wm_window, DefaultRootWindow(_xwin.display), 0,
                              0, &left, &top, &child);
    hand_queued_events_to_input_thread();
    XUNLOCK();
    position_mouse(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    if (placed) note_plain_window(w, h, left, top);
}

// The largest width X has, for a maximum that leaves the width free.
constexpr int widest = 32767;

// WM_NORMAL_HINTS: a minimum size, and a maximum where max_w is not 0.
void set_size_hints(int min_w, int min_h, int max_w, int max_h) {
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PMinSize | (max_w ? PMaxSize : 0);
        hints->min_width = min_w;
        hints->min_height = min_h;
        hints->max_width = max_w;
        hints->max_height = max_h;
        XSetWMNormalHints(_xwin.display, _xwin.wm_window, hints);
        XFree(hints);
    }
}

bool window_viewable() {
    XWindowAttributes a{};
    return XGetWindowAttributes(_xwin.display, _xwin.wm_window, &a) && a.map_state == IsViewable;
}

// A window manager gives the focus to a window it has taken in, once it has decided how to show it.
bool window_focused() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(_xwin.display, &focus, &revert);
    return focus == _xwin.wm_window || focus == _xwin.window;
}

// Asks under the library's lock until the answer is yes or the time is up.
bool wait_until(bool (*holds)(), std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    for (;;) {
        XLOCK();
        const bool held = holds();
        hand_queued_events_to_input_thread();
        XUNLOCK();
        if (held) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

void let_window_resize(int min_w, int min_h) {
    if (!_xwin.display || _xwin.wm_window == None) return;
    XLOCK();
    set_size_hints(min_w, min_h, 0, 0);
    XFlush(_xwin.display);
    hand_queued_events_to_input_thread();
    XUNLOCK();
}

// A tiling window manager (sway) floats a window whose width or height is fixed and tiles any
// other, and decides once, as the window is first shown. Stacking ones frame a window that can
// change either as resizable, and keep that frame: the window is mapped with its height fixed, and
// made resizable both ways once the window manager has taken it in (given it the focus; half a
// second where it never does), in the frame the fit asked for. The library waits for its window's
// map as long as it takes; a window manager that never maps it is given a few seconds.
bool open_resizable_window(int w, int h, int min_w, int min_h) {
    if (!resize_graphics_in_place(w, h)) return false;
    XLOCK();
    XResizeWindow(_xwin.display, _xwin.wm_window, w, h);
    set_size_hints(min_w, h, widest, h);
    XMapWindow(_xwin.display, _xwin.wm_window);
    XFlush(_xwin.display);
    const Atom manager = XInternAtom(_xwin.display, "WM_S0", False);
    const bool managed = XGetSelectionOwner(_xwin.display, manager) != None;
    XUNLOCK();
    if (wait_until(window_viewable, std::chrono::seconds(5)) && managed)
        wait_until(window_focused, std::chrono::milliseconds(500));
    let_window_resize(min_w, min_h);
    return true;
}

screen_area plain_window_size() {
    if (!_xwin.display || _xwin.wm_window == None) return {};
    XLOCK();
    XWindowAttributes a{};
    const bool known = XGetWindowAttributes(_xwin.display, _xwin.wm_window, &a);
    hand_queued_events_to_input_thread();
    XUNLOCK();
    return known ? screen_area{0, 0, a.width, a.height} : screen_area{};
}

// The mode moves the library's pointer to the middle of the screen, and its X mouse driver
// moves the real pointer there too (or, where it may not, takes over the pointer for a moment,
// warping it to the middle as it moves). With no mover in the driver, the library only sets its
// own pointer, which is then put where the real one is.
bool resize_graphics_in_place(int w, int h) {
    if (!_xwin.display || _xwin.wm_window == None || !mouse_driver) return false;
    MOUSE_DRIVER* const mover = mouse_driver;
    MOUSE_DRIVER still = *mover;
    still.position = nullptr;
    XLOCK();
    const stand_in s = make_stand_in();
    const Window managed = _xwin.wm_window;
    _xwin.wm_window = s.window;
    XUNLOCK();
    mouse_driver = &still;
    const bool opened = set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) == 0;
    XLOCK();
    _xwin.wm_window = managed;
    drop_stand_in(s);
    hand_queued_events_to_input_thread();
    XUNLOCK();
    if (opened) follow_pointer_and_place(w, h);
    mouse_driver = mover;
    return opened;
}
