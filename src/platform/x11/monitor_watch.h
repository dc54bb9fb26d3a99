#pragma once

#include <X11/Xlib.h>

// What the window watch hears for full screen: a resolution change (RandR's screen change) and
// the window's new size, after which full screen is set up again on the monitor as it is now.

// Asks for the screen's changes on the watch's connection.
void watch_monitors(Display* display);
// Notes an event read on that connection; monitors_changed() then reports it once. The
// window's moves are noted too, so that F11 brings it back where the player had it.
void note_monitor_event(const XEvent& event);
// Reads whether the window is mapped and framed now, before the watch hears of its changes.
void watch_window_place(Display* display, Window window);
// Notes an event of the window for its place.
void note_window_place(const XEvent& event);
// Whether a window is the frame the watch follows, which the window manager may destroy at any
// moment: an error about it is no fault of the game's.
bool is_followed_frame(unsigned long id);
// The plain window's size and its corner on the desktop after the player changed them (an edge
// dragged, the window maximised), for F11 to bring it back there: the watch noted the window's
// new place before its size was the plain window's.
void note_plain_window(int w, int h, int left, int top);
