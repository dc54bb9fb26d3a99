#pragma once

// The library's life on the platform: its start.

// Starts the library on its defaults (no allegro.cfg is read) with the platform's own input
// handling and timer thread, and the desktop's own pointer over the window instead of the
// library's arrow; returns allegro_init's result. Throws std::runtime_error when the
// display does not answer within a few seconds or refuses the connection. The quit signals keep
// their meaning through it; when one comes before the library is started, returns 0 without
// starting it (quit_requested tells).
int start_library();
