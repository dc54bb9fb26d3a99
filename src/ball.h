#pragma once

#include "picture_table.h"
#include "pictures.h"

inline constexpr animation ball_frames = find_animation("magicball");

// A magic ball: waits at the launch point beside the wizard until fired, then flies right.
class ball_state {
  public:
    float x;
    float y;
    bool in_flight;
    int frame;  // frame digit, from '1'
    char frame_name[25];
    picture frame_picture;

    ball_state();
    // Follows the launch point while idle; in flight moves, animates and draws.
    void update();
};
