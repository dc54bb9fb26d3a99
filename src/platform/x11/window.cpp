#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <allegro.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xalleg.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform.h"

// The library's window icon (an XPM), and ours, painted with the pictures.
extern "C" void* allegro_icon;
extern const char* magicbats_window_icon[];
extern const unsigned long magicbats_window_icon_argb[], magicbats_window_icon_argb_size;

// The library's own step after each drawing call on the screen: convert what changed if the
// window's pixel format needs it, then put that block of the window's image on the window.
extern "C" void _xwin_update_screen(int x, int y, int w, int h);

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

// The icon and the window's class name are read when the library makes its window.
void name_window() {
    allegro_icon = magicbats_window_icon;
    xwin_set_window_name("magicbats", "magicbats");
}

// _NET_WM_ICON, which panels read, on the top-level window the window manager sees (the library
// draws into a child of it, which panels never look at): for each size its width, height and
// ARGB pixels. Xlib wants format-32 property values in longs, whatever a long's size.
void set_window_icons() {
    XLOCK();
    const Atom icon = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
    XChangeProperty(_xwin.display, _xwin.wm_window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(magicbats_window_icon_argb),
                    static_cast<int>(magicbats_window_icon_argb_size));
    XFlush(_xwin.display);
    XUNLOCK();
}

void present_screen_block(int x, int y, int w, int h) { _xwin_update_screen(x, y, w, h); }

const char* present_path() {
    return _xwin.use_shm ? "window image shared with the X server (MIT-SHM)"
                         : "window image sent down the X connection (no MIT-SHM)";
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

// Asked of the window manager (_NET_WM_STATE_FULLSCREEN), on a connection of our own, so the
// library's input thread keeps its own to itself.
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

// The library's new windowed mode already brings the window back to its size.
void show_as_plain_window() {}
