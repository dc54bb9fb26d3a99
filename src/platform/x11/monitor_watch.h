#pragma once

#include <X11/Xlib.h>

// What the window watch hears for full screen: a resolution change (RandR's screen change) and
// the window's new size, after which full screen is set up again on the monitor as it is now.

// Asks for the screen's changes on the watch's connection.
void watch_monitors(Display* display);
// Notes an event read on that connection; monitors_changed() then reports it once.
void note_monitor_event(const XEvent& event);
