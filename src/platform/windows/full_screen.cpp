#include "platform/full_screen.h"

#include <allegro.h>
#include <winalleg.h>

#include <atomic>

#include "window_messages.h"

namespace {

screen_area area_of(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) {
        int w = 0, h = 0;
        get_desktop_resolution(&w, &h);
        return {0, 0, w, h};
    }
    const RECT& r = info.rcMonitor;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Each graphics mode sets the library's SWITCH_PAUSE, which stops every thread that draws while
// the window is not the active one. The game plays on behind other windows instead, as on Linux,
// and pauses only while minimised (the window watch).
void keep_playing_in_background() { set_display_switch_mode(SWITCH_BACKGROUND); }

}  // namespace

screen_area primary_monitor() {
    return area_of(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

screen_area window_monitor() {
    return area_of(MonitorFromWindow(win_get_window(), MONITOR_DEFAULTTONEAREST));
}

screen_area work_area() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return primary_monitor();
    const RECT& r = info.rcWork;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The frame and title the window's style adds around its client area.
frame_sizes window_frame() {
    const HWND window = win_get_window();
    RECT r{0, 0, 0, 0};
    if (!window ||
        !AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)), FALSE,
                            static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE))))
        return {};
    return {static_cast<int>(-r.left), static_cast<int>(r.right), static_cast<int>(-r.top),
            static_cast<int>(r.bottom)};
}

// The style's frame is known before the window is shown.
std::optional<drawn_frame> frame_drawn_around_window() { return std::nullopt; }

// The key's state as the system holds it, whichever window has the keyboard.
bool fullscreen_key_down() { return (GetAsyncKeyState(VK_F11) & 0x8000) != 0; }

// A resolution changed, or a monitor came or went.
bool monitors_changed() { return display_changed.exchange(false); }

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
