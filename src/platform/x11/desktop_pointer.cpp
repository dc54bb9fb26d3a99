#include "desktop_pointer.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <allegro.h>
#include <xalleg.h>

namespace {

// The library asks its mouse driver for a "system cursor" in show_mouse when one is selected;
// this answer is the theme's left_ptr (XCURSOR_THEME and XCURSOR_SIZE, or the Xcursor.theme and
// Xcursor.size resources, else a size from the screen's), which Xcursor takes from the cursor
// font when no theme has one. Said yes, the library neither makes its arrow into a cursor nor
// draws it into the screen. The cursor goes in the library's own slot, which it frees when it
// hides the pointer or drops the window.
int select_desktop_pointer(int) {
    XLOCK();
    if (_xwin.cursor != None) {
        XUndefineCursor(_xwin.display, _xwin.window);
        XFreeCursor(_xwin.display, _xwin.cursor);
    }
    _xwin.cursor = XcursorLibraryLoadCursor(_xwin.display, "left_ptr");
    XDefineCursor(_xwin.display, _xwin.window, _xwin.cursor);
    XUNLOCK();
    return TRUE;
}

}  // namespace

// The X mouse driver is a table the library fills in at install_mouse, from this list.
void use_desktop_pointer() {
    select_mouse_cursor(MOUSE_CURSOR_ARROW);
    if (!system_driver || !system_driver->mouse_drivers) return;
    for (_DRIVER_INFO* d = system_driver->mouse_drivers(); d && d->driver; ++d)
        static_cast<MOUSE_DRIVER*>(d->driver)->select_system_cursor = select_desktop_pointer;
}
