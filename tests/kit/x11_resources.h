#pragma once

// What the X server keeps for a client (the XRes extension): kept apart from x11.h, so that
// only the tests that count it need the extension's library.

// The pixmaps the server keeps for the client that made the window; x_error if it has none.
int pixmaps_of(unsigned long window);
