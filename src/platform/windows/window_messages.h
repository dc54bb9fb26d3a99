#pragma once

#include <atomic>

// Set by the window thread when a resolution changed or a monitor came or went.
extern std::atomic<bool> display_changed;

// Has the library's window thread hand each message of the game's window to the platform first:
// the minimise watch and the size a full-screen window needs. Call before the window opens.
void watch_window_messages();
