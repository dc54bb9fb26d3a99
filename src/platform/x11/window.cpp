#include "platform/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xalleg.h>

#include <fstream>
#include <sstream>
#include <string>

#include "input_thread.h"

// The library's window icon (an XPM), and ours, painted with the pictures.
extern "C" void* allegro_icon;
extern const char* magicbats_window_icon[];
extern const unsigned long magicbats_window_icon_argb[], magicbats_window_icon_argb_size;

// The library's own step after each drawing call on the screen: convert what changed if the
// window's pixel format needs it, then put that block of the window's image on the window.
extern "C" void _xwin_update_screen(int x, int y, int w, int h);

namespace {

void (*library_window_defaults)() = nullptr;

// The process and the machine behind the window, so that a desktop can offer to end a game that
// stopped answering (_NET_WM_PID counts only beside WM_CLIENT_MACHINE).
void name_window_owner(Display* x, Window w) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* names[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(names, 1, &machine)) {
            XSetWMClientMachine(x, w, &machine);
            XFree(machine.value);
        }
    }
    const long pid = getpid();
    XChangeProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

// The library sets the window's name, class and hints again at every graphics mode, with a new
// icon pixmap and mask made from allegro_icon each time, and never frees the pair it made
// before: each switch left two pixmaps on the server. It runs as each new window is made too,
// which is where its owner is named. Called under the library's lock.
void set_window_defaults() {
    Display* x = _xwin.display;
    XWMHints* old = _xwin.wm_window != None ? XGetWMHints(x, _xwin.wm_window) : nullptr;
    library_window_defaults();
    if (_xwin.wm_window != None) name_window_owner(x, _xwin.wm_window);
    if (!old) return;
    XWMHints* now = XGetWMHints(x, _xwin.wm_window);
    const auto replaced = [&](long flag, Pixmap XWMHints::*pixmap) {
        return (old->flags & flag) && !(now && (now->flags & flag) && now->*pixmap == old->*pixmap);
    };
    if (replaced(IconPixmapHint, &XWMHints::icon_pixmap)) XFreePixmap(x, old->icon_pixmap);
    if (replaced(IconMaskHint, &XWMHints::icon_mask)) XFreePixmap(x, old->icon_mask);
    if (now) XFree(now);
    XFree(old);
}

}  // namespace

// The icon and the window's class name are read when the library makes its window.
void name_window() {
    allegro_icon = magicbats_window_icon;
    xwin_set_window_name("magicbats", "magicbats");
    if (!library_window_defaults) {
        library_window_defaults = _xwin_window_defaultor;
        _xwin_window_defaultor = set_window_defaults;
    }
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

// The input thread no longer flushes the connection every 10 ms.
void send_window_requests() {
    if (!_xwin.display) return;
    XLOCK();
    XFlush(_xwin.display);
    // The flush may have read events off the connection the input thread sleeps on.
    hand_queued_events_to_input_thread();
    XUNLOCK();
}
