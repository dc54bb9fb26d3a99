#include "platform/window.h"

#include <allegro.h>
#include <winalleg.h>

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

// The GDI driver's render timer hands the rows a drawing call marked to the window's thread to
// paint, 70 times a second; there is nothing to send before it.
void send_window_requests() {}
