#pragma once

#include "picture_table.h"
#include "pictures.h"

inline constexpr animation wizard_frames = find_animation("ember");

// The wizard: stands at the left edge on the pointer's row and animates every frame.
class wizard_state {
  public:
    int frame = '1';  // frame digit, from '1'
    char frame_name[25] = {};
    picture frame_picture;

    // Loads the first frame, when the game starts.
    void start();
    // The next frame of the animation.
    void advance();
    // Draws the frame on the pointer's row; the figure's bottom edge stays on screen, and there
    // is no limit at the top.
    void draw() const;
};
