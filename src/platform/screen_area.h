#pragma once

// A monitor's place and size on the desktop, or a block of a window, in pixels.
struct screen_area {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const screen_area&) const = default;
};
