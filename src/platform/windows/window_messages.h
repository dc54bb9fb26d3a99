#pragma once

// Has the library's window thread hand each message of the game's window to the platform first:
// the minimise watch and the size a full-screen window needs. Call before the window opens.
void watch_window_messages();
