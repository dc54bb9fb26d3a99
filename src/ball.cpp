#include "ball.h"

#include <algorithm>

#include "display/display.h"
#include "input.h"
#include "layout.h"

namespace {
constexpr auto first_frame = first_frame_name<sizeof(ball_state::frame_name)>(ball_frames);
}  // namespace

// Starts idle beyond the right edge; a ball fired before its first update stays there.
ball_state::ball_state() {
    x = static_cast<float>(ball_start_x);
    y = static_cast<float>(pointer_y() + launch_drop);
    frame = '1';
    std::copy(first_frame.begin(), first_frame.end(), frame_name);
    frame_picture = load_picture(frame_name);
    in_flight = false;
}

void ball_state::update() {
    if (!in_flight) {
        x = launch_x;
        y = static_cast<float>(pointer_y() + launch_drop);
    }
    // Tested before the move, so a ball is drawn once wholly off screen before it goes idle.
    if (x > picture_w) {
        in_flight = false;
        x = launch_x;
    }
    if (in_flight) {
        x += 4.0f;
        frame = next_frame_digit(frame, ball_frames.last_digit());
        load_frame(frame_name, ball_frames.digit_index(), frame, frame_picture);
        draw_masked(frame_picture.get(), static_cast<int>(x), static_cast<int>(y));
    }
}
