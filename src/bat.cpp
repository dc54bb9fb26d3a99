#include "bat.h"

#include <algorithm>

#include "display/display.h"
#include "layout.h"
#include "random.h"

namespace {
constexpr auto first_frame = first_frame_name<sizeof(bat_state::frame_name)>(bat_frames);
}  // namespace

// The draws land in x, y, frame order; a respawn draws them the other way round.
bat_state::bat_state() {
    alive = true;
    x = static_cast<float>(random_number() % picture_w + picture_w);
    y = static_cast<float>(random_number() % bat_start_rows);
    frame = random_number() % bat_start_frames + '1';
    std::copy(first_frame.begin(), first_frame.end(), frame_name);
    // Frame 1 is shown whatever frame says, until the first flap().
    frame_picture = load_picture(frame_name);
    flying = false;
}

void bat_state::update() {
    if (x < -static_cast<float>(frame_picture->w) || !alive) {
        flying = false;
        frame = random_number() % bat_start_frames + '1';
        y = static_cast<float>(random_number() % bat_respawn_rows);
        alive = true;
        x = static_cast<float>(random_number() % picture_w + picture_w);
    }
    if (flying) {
        x -= 5.0f;
        draw_masked(frame_picture.get(), static_cast<int>(x), static_cast<int>(y));
    }
}

void bat_state::flap() {
    frame = next_frame_digit(frame, bat_frames.last_digit());
    load_frame(frame_name, bat_frames.digit_index(), frame, frame_picture);
}
