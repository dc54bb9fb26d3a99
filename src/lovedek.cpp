#include "lovedek.h"

#include <algorithm>

#include "grafika.h"
#include "layout.h"

namespace {
constexpr auto first_frame = first_frame_name<sizeof(Lovedek::magicball)>(ball_frames);
static_assert(first_frame[ball_frames.digit_index()] == '1' && first_frame.back() == '\0',
              "the first frame's name fits its buffer with the digit where frissit stores it");
}  // namespace

// Starts idle beyond the right edge; a ball fired before its first update stays there.
Lovedek::Lovedek() {
    x = static_cast<float>(ball_start_x);
    y = static_cast<float>(pointer_y() + launch_drop);
    allapot = '1';
    std::copy(first_frame.begin(), first_frame.end(), magicball);
    kmball = load_picture(magicball);
    vane = 0;
}

void Lovedek::frissit() {
    if (vane == 0) {
        x = launch_x;
        y = static_cast<float>(pointer_y() + launch_drop);
    }
    // Tested before the move, so a ball is drawn once wholly off screen before it goes idle.
    if (x > window_w) {
        vane = 0;
        x = launch_x;
    }
    if (vane == 1) {
        x += 4.0f;
        allapot = next_frame_digit(allapot, ball_frames.last_digit());
        load_frame(magicball, ball_frames.digit_index(), allapot, kmball);
        draw_masked(kmball.get(), static_cast<int>(x), static_cast<int>(y));
    }
}
