#pragma once

#include <vector>

#include "ball.h"
#include "bat.h"
#include "layout.h"
#include "pictures.h"
#include "wizard.h"

constexpr int ball_count = 20;
constexpr int bat_count = 15;

// One game's state; it lives exactly as long as the game.
struct game_state {
    float scroll_x = 0.0f;  // background scroll offset
    picture background;
    bool background_masked = true;  // whether it holds mask-coloured pixels
    wizard_state wizard;
    std::vector<ball_state> balls;
    std::vector<bat_state> bats;
};

// Loads the pictures, seeds the random numbers (seed_random) with seed, builds the balls and bats,
// starts the ticks.
game_state start_game(unsigned seed);
// One game frame: shot tick, hits, wizard, background, balls, bats, present.
void game_frame(game_state& game);
// The hit test: a ball in flight strictly within the bat's rows, its right edge within the
// bat's columns, both edges included.
bool ball_hits_bat(const ball_state& ball, const bat_state& bat);
// Whether the game ends at this loop test: ESC, or the window's close button.
bool game_over();
// One turn of the game's loop: ESC and the close button first, then one pending frame or a sleep
// until the next tick; false once the game is over. So ESC is looked at before every frame.
bool game_turn(game_state& game);
// Runs turns until ESC or the window's close button ends the game.
void run_game(game_state& game);
// Plays one new game until ESC or the window's close button.
void play();
