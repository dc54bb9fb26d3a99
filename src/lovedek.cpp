#include "lovedek.h"

#include "grafika.h"
#include "layout.h"

namespace {
constexpr int frame_digit_index = 14;
}  // namespace

// Starts idle just beyond the right edge; a ball fired before its first update stays there.
Lovedek::Lovedek() {
    x = 801.0f;
    y = static_cast<float>(pointer_y() + launch_drop);
    allapot = '1';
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
        allapot = next_frame_digit(allapot, '8');
        load_frame(magicball, frame_digit_index, allapot, kmball);
        draw_masked(kmball.get(), static_cast<int>(x), static_cast<int>(y));
    }
}
