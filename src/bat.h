#pragma once

#include "picture_table.h"
#include "pictures.h"

inline constexpr animation bat_frames = find_animation("denever");
// A new or respawned bat starts on one of its first frames, never the last two.
constexpr int bat_start_frames = 7;

// A bat: flies in from beyond the right edge, flaps, and comes back when it leaves or is hit.
class bat_state {
  public:
    float x;
    float y;
    int frame;    // frame digit, from '1'
    bool flying;  // false: parked beyond the right edge until the next shot tick
    bool alive;   // false: hit, respawned at the next update()
    char frame_name[25];
    picture frame_picture;

    bat_state();
    // Respawns if due, then moves and draws while flying.
    void update();
    // Advances the wing beat and loads that frame.
    void flap();
};
