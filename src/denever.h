#pragma once

#include "picture_table.h"
#include "pictures.h"

inline constexpr animation bat_frames = find_animation("denever");

// A bat: flies in from beyond the right edge, flaps, and comes back when it leaves or is hit.
class Denever {
  public:
    float x;
    float y;
    int allapot;  // frame digit, from '1'
    int vane;     // 1 = flying; anything else = parked
    int elet;     // 0 = hit, respawned at the next frissit()
    char denever[25];
    picture kdenever;

    Denever();
    // Respawns if due, then moves and draws while flying.
    void frissit();
    // Advances the wing beat and loads that frame.
    void loadol();
};
