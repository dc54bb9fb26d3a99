/*
 * Keeps the figure's frame digit, file name and picture in step, so start() must have run before
 * advance() loads by that name or draw() reads the picture.
 */
#include "wizard.h"

#include <algorithm>

#include "display/display.h"
#include "input.h"
#include "layout.h"

namespace {
constexpr auto first_frame = first_frame_name<sizeof(wizard_state::frame_name)>(wizard_frames);
}  // namespace

void wizard_state::start() {
    frame = '1';
    std::copy(first_frame.begin(), first_frame.end(), frame_name);
    frame_picture = load_picture(frame_name);
}

void wizard_state::advance() {
    frame = next_frame_digit(frame, wizard_frames.last_digit());
    load_frame(frame_name, wizard_frames.digit_index(), frame, frame_picture);
}

void wizard_state::draw() const {
    const int lowest_row = picture_h - frame_picture->h;
    const int pointer_row = pointer_y();
    // With picture_h 600 and a frame 100 rows high, pointer row 550 gives 500.
    const int row = pointer_row < lowest_row ? pointer_row : lowest_row;
    draw_masked(frame_picture.get(), wizard_x, row);
}
