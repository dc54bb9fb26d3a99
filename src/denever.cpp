#include "denever.h"

#include <cstdlib>

#include "grafika.h"
#include "layout.h"

namespace {
constexpr int frame_digit_index = 12;
}

// The draws land in x, y, frame order; a respawn draws them the other way round.
Denever::Denever() {
    elet = 1;
    x = static_cast<float>(std::rand() % window_w + window_w);
    y = static_cast<float>(std::rand() % 540);
    allapot = std::rand() % 7 + '1';
    // Frame 1 is shown whatever allapot says, until the first loadol().
    kdenever = load_picture(denever);
    vane = 0;
}

void Denever::frissit() {
    if (x < -static_cast<float>(kdenever->w) || elet == 0) {
        vane = 0;
        allapot = std::rand() % 7 + '1';
        y = static_cast<float>(std::rand() % 500);
        elet = 1;
        x = static_cast<float>(std::rand() % window_w + window_w);
    }
    if (vane == 1) {
        x -= 5.0f;
        draw_masked(kdenever.get(), static_cast<int>(x), static_cast<int>(y));
    }
}

void Denever::loadol() {
    allapot = next_frame_digit(allapot, '9');
    load_frame(denever, frame_digit_index, allapot, kdenever);
}
