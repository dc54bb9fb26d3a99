#include "bat.h"

#include <algorithm>

#include "layout.h"
#include "random.h"
#include "shell.h"

namespace {
constexpr auto first_frame = first_frame_name<sizeof(Bat::frame_name)>(bat_frames);
static_assert(first_frame[bat_frames.digit_index()] == '1' && first_frame.back() == '\0',
              "the first frame's name fits its buffer with the digit where flap stores it");
}  // namespace

// The draws land in x, y, frame order; a respawn draws them the other way round.
Bat::Bat() {
    alive = true;
    x = static_cast<float>(random_number() % window_w + window_w);
    y = static_cast<float>(random_number() % bat_start_rows);
    frame = random_number() % bat_start_frames + '1';
    std::copy(first_frame.begin(), first_frame.end(), frame_name);
    // Frame 1 is shown whatever frame says, until the first flap().
    frame_picture = load_picture(frame_name);
    flying = false;
}

void Bat::update() {
    if (x < -static_cast<float>(frame_picture->w) || !alive) {
        flying = false;
        frame = random_number() % bat_start_frames + '1';
        y = static_cast<float>(random_number() % bat_respawn_rows);
        alive = true;
        x = static_cast<float>(random_number() % window_w + window_w);
    }
    if (flying) {
        x -= 5.0f;
        draw_masked(frame_picture.get(), static_cast<int>(x), static_cast<int>(y));
    }
}

void Bat::flap() {
    frame = next_frame_digit(frame, bat_frames.last_digit());
    load_frame(frame_name, bat_frames.digit_index(), frame, frame_picture);
}
