#pragma once

#include "picture_table.h"
#include "pictures.h"

inline constexpr animation ball_frames = find_animation("magicball");

// A magic ball: waits at the launch point beside the wizard until fired, then flies right.
class Lovedek {
  public:
    float x;
    float y;
    int vane;     // 1 = in flight; 0 = idle
    int allapot;  // frame digit, from '1'
    char magicball[25];
    picture kmball;

    Lovedek();
    // Follows the launch point while idle; in flight moves, animates and draws.
    void frissit();
};
