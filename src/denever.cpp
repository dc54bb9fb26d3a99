#include "denever.h"

#include <algorithm>
#include <cstdlib>

#include "grafika.h"
#include "layout.h"

namespace {
constexpr auto first_frame = first_frame_name<sizeof(Denever::denever)>(bat_frames);
static_assert(first_frame[bat_frames.digit_index()] == '1' && first_frame.back() == '\0',
              "the first frame's name fits its buffer with the digit where loadol stores it");
}  // namespace

// The draws land in x, y, frame order; a respawn draws them the other way round.
Denever::Denever() {
    elet = 1;
    x = static_cast<float>(std::rand() % window_w + window_w);
    y = static_cast<float>(std::rand() % bat_start_rows);
    allapot = std::rand() % 7 + '1';
    std::copy(first_frame.begin(), first_frame.end(), denever);
    // Frame 1 is shown whatever allapot says, until the first loadol().
    kdenever = load_picture(denever);
    vane = 0;
}

void Denever::frissit() {
    if (x < -static_cast<float>(kdenever->w) || elet == 0) {
        vane = 0;
        allapot = std::rand() % 7 + '1';
        y = static_cast<float>(std::rand() % bat_respawn_rows);
        elet = 1;
        x = static_cast<float>(std::rand() % window_w + window_w);
    }
    if (vane == 1) {
        x -= 5.0f;
        draw_masked(kdenever.get(), static_cast<int>(x), static_cast<int>(y));
    }
}

void Denever::loadol() {
    allapot = next_frame_digit(allapot, bat_frames.last_digit());
    load_frame(denever, bat_frames.digit_index(), allapot, kdenever);
}
