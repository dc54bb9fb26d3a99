#include "shown_view.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "input.h"
#include "layout.h"
#include "library.h"
#include "platform/desktop.h"
#include "platform/full_screen.h"
#include "platform/library_internals.h"
#include "platform/window.h"
#include "platform/window_size.h"
#include "present.h"
#include "size_text.h"
#include "views.h"

namespace {

// Where the picture is on the window now, the monitor it covers in full screen, and the window
// F11 returns to from full screen.
view shown = window_view(whole_scale);
screen_area shown_monitor;
view chosen_window = window_view(whole_scale);
// What the first window was chosen from, for a frame seen only once the window is shown.
int wanted_scale = whole_scale;
display_choice first_choice;
void (*remember_choice)(bool fullscreen) = nullptr;
void (*remember_window)(int w, int h) = nullptr;

// The smallest window the player can drag the plain window to.
const view smallest_window = window_view(min_fitted_scale);

// The window column (or row) at the middle of a picture pixel's span.
int window_coordinate(int at, int offset, int size, int picture_size) {
    return offset + (2 * at + 1) * size / (2 * picture_size);
}

// The first plain window is shown resizable from the first, where the platform can.
bool opened_resizable(const view& next, bool first) {
    return first && !next.fullscreen &&
           open_resizable_window(next.window_w, next.window_h, smallest_window.window_w,
                                 smallest_window.window_h);
}

// A new graphics mode makes a new screen: what hangs on it is set up again. The pointer stays
// over the same spot of the picture.
void open_view(const view& next, const screen_area& monitor = {}, bool first = false) {
    const bool had_pointer = library_pointer_shown();
    const picture_point at = pointer_on_picture();
    stop_presenting();
    if (!opened_resizable(next, first) &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, next.window_w, next.window_h, 0, 0) != 0) {
        throw graphics_error("cannot open a " + size_text(next.window_w, next.window_h) +
                             " window in 32-bit colour: " + library_reason());
    }
    shown = next;
    shown_monitor = monitor;
    start_presenting(next);
    if (next.fullscreen) {
        show_full_screen(monitor);
    } else {
        show_as_plain_window();
        let_window_resize(smallest_window.window_w, smallest_window.window_h);
    }
    if (had_pointer) {
        show_pointer();
        position_mouse(window_coordinate(at.x, next.x, next.w, picture_w),
                       window_coordinate(at.y, next.y, next.h, picture_h));
    }
}

// A full screen the library cannot open leaves the game in its window.
void open_full_screen(const screen_area& monitor) {
    try {
        open_view(fullscreen_view(monitor.w, monitor.h), monitor);
    } catch (const graphics_error&) {
        open_view(chosen_window);
    }
}

void switch_fullscreen() {
    if (shown.fullscreen) return open_view(chosen_window);
    open_full_screen(window_monitor());
}

// The monitor changed size or place under the full screen: it is opened again on the monitor as
// it is now, as a new size would leave the picture cut off or small.
void follow_monitor() {
    const screen_area monitor = window_monitor();
    if (monitor != shown_monitor) open_full_screen(monitor);
}

// The player dragged the window's edge or maximised it: the picture takes the largest place
// that fits the new size, in a graphics mode made anew inside the window as the window manager
// keeps it. Where that cannot be done, the window goes back to the size it had.
void follow_window_size() {
    const screen_area size = plain_window_size();
    if (size.w < smallest_window.window_w || size.h < smallest_window.window_h ||
        (size.w == shown.window_w && size.h == shown.window_h))
        return;
    const bool had_pointer = library_pointer_shown();
    const view next = fitted_view(size.w, size.h);
    stop_presenting();
    if (!resize_graphics_in_place(next.window_w, next.window_h)) return open_view(shown);
    shown = chosen_window = next;
    start_presenting(next);
    if (had_pointer) show_pointer();
    if (remember_window) remember_window(next.window_w, next.window_h);
}

}  // namespace

namespace {

// The room a window has inside the work area once its frame is around it.
screen_area room_inside(const screen_area& work, const frame_sizes& frame) {
    return {work.x + frame.left, work.y + frame.top, std::max(0, work.w - frame.left - frame.right),
            std::max(0, work.h - frame.top - frame.bottom)};
}

// One line on stderr when the window is not the one asked for: smaller than the picture, or an
// asked scale that does not fit.
void say_fitted(const display_choice& choice, int chosen_scale, int wanted,
                const screen_area& monitor, const screen_area& room) {
    const view fitted = window_view(chosen_scale);
    if (choice.window_w > 0 && !choice.scale_asked) return;
    if (chosen_scale < whole_scale && !choice.fullscreen) {
        std::fprintf(stderr,
                     "magicbats: the %s picture does not fit the %s left free on the screen; "
                     "shown at %s in a %s window\n",
                     size_text(picture_w, picture_h).c_str(), size_text(room.w, room.h).c_str(),
                     scale_text(chosen_scale).c_str(),
                     size_text(fitted.window_w, fitted.window_h).c_str());
    } else if (choice.scale_asked && chosen_scale != wanted) {
        const view too_large = window_view(wanted);
        std::fprintf(stderr,
                     "magicbats: a %s window does not fit the %s screen; using --scale %s\n",
                     size_text(too_large.window_w, too_large.window_h).c_str(),
                     size_text(monitor.w, monitor.h).c_str(), scale_text(chosen_scale).c_str());
    }
}

// The plain window for the room it has: at the largest scale up to the wanted one, or at the size
// the player gave it last time, within that room.
view window_for_room(const display_choice& choice, int wanted, const screen_area& room) {
    if (choice.window_w > 0 && !choice.scale_asked)
        return fitted_view(std::max(smallest_window.window_w, std::min(choice.window_w, room.w)),
                           std::max(smallest_window.window_h, std::min(choice.window_h, room.h)));
    return window_view(fitting_scale(wanted, room.w, room.h));
}

// A window manager that stated no frame may have drawn one around the window once shown: the
// window shrinks once to the room that frame leaves.
void fit_drawn_frame() {
    const std::optional<drawn_frame> drawn = frame_drawn_around_window();
    if (!drawn) return;
    const screen_area room = room_inside(drawn->work, drawn->frame);
    const view fitted = window_for_room(first_choice, wanted_scale, room);
    if (fitted.window_w >= chosen_window.window_w) return;
    say_fitted(first_choice, fitting_scale(wanted_scale, room.w, room.h), wanted_scale,
               primary_monitor(), room);
    chosen_window = fitted;
    open_view(chosen_window);
}

}  // namespace

void open_first_view(display_choice choice) {
    remember_choice = choice.remember;
    remember_window = choice.remember_window;
    const screen_area monitor = primary_monitor();
    const int wanted = choice.scale
                           ? choice.scale
                           : std::clamp(desktop_scale(), min_window_scale, max_window_scale);
    const screen_area room = room_inside(work_area(), window_frame());
    wanted_scale = wanted;
    first_choice = choice;
    say_fitted(choice, fitting_scale(wanted, room.w, room.h), wanted, monitor, room);
    chosen_window = window_for_room(choice, wanted, room);
    if (choice.fullscreen) return open_view(fullscreen_view(monitor.w, monitor.h), monitor);
    open_view(chosen_window, {}, true);
}

void close_shown_view() {
    stop_presenting();
    shown = window_view(whole_scale);
    shown_monitor = {};
    chosen_window = window_view(whole_scale);
    remember_choice = nullptr;
    remember_window = nullptr;
}

void follow_view_requests() {
    if (fullscreen_switch_requested()) {
        switch_fullscreen();
        if (remember_choice) remember_choice(shown.fullscreen);
    } else if (monitors_changed()) {
        if (shown.fullscreen) return follow_monitor();
        follow_window_size();
    } else if (!shown.fullscreen) {
        fit_drawn_frame();
    }
}

void show_pointer() {
    show_mouse(screen);
    send_window_requests();
    // The library's 10 ms timer moves a pointer it draws itself; the platform draws it here.
    if (gfx_capabilities & GFX_HW_CURSOR) remove_library_pointer_timer();
}

picture_point pointer_on_picture() {
    return {picture_coordinate(mouse_x, shown.x, shown.w, picture_w),
            picture_coordinate(mouse_y, shown.y, shown.h, picture_h)};
}
