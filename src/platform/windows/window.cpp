#include <allegro.h>
#include <winalleg.h>

#include "platform.h"

namespace {

// Each graphics mode sets the library's SWITCH_PAUSE, which stops every thread that draws while
// the window is not the active one. The game plays on behind other windows instead, as on Linux,
// and pauses only while minimised (the window watch).
void keep_playing_in_background() { set_display_switch_mode(SWITCH_BACKGROUND); }

}  // namespace

// The icon is the .exe's own (the resource allegro_icon), which the library gives its window
// class; the window's name is its title.
void name_window() {}

// The title bar's and the task switcher's sizes, picked by Windows from the same icon.
void set_window_icons() {
    const HWND window = win_get_window();
    const HINSTANCE program = GetModuleHandle(nullptr);
    const struct {
        WPARAM which;
        int width, height;
    } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& size : sizes) {
        const HANDLE icon =
            LoadImageA(program, "allegro_icon", IMAGE_ICON, GetSystemMetrics(size.width),
                       GetSystemMetrics(size.height), LR_SHARED);
        if (icon) SendMessage(window, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
    }
}

// The render timer copies the rows that the drawing calls marked; rows written straight into
// memory are marked here the same way.
void present_screen_block(int, int y, int, int h) {
    acquire_screen();
    for (int row = y; row < y + h; ++row) bmp_write_line(screen, row);
    bmp_unwrite_line(screen);
    release_screen();
}

const char* present_path() { return "window image copied to the window by GDI, 70 times a second"; }

// The GDI driver's screen is the process's own memory: there is nothing to narrow.
void protect_window_memory() {}

// The graphics mode was opened at the monitor's size: without its frame and title, the window
// covers the monitor. The new style is the window's until the next graphics mode, which puts the
// framed one back.
void show_full_screen(const screen_area& monitor) {
    keep_playing_in_background();
    const HWND window = win_get_window();
    SetWindowLongPtr(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window, HWND_TOP, monitor.x, monitor.y, monitor.w, monitor.h,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The library's new windowed mode has already brought back the frame and the window's size.
void show_as_plain_window() { keep_playing_in_background(); }
