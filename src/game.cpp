#include "game.h"

#include <algorithm>
#include <ctime>

#include "display/display.h"
#include "input.h"
#include "random.h"
#include "ticks.h"

namespace {

void fire(game_state& game) {
    for (ball_state& ball : game.balls) {
        if (!ball.in_flight) {
            ball.in_flight = true;
            return;
        }
    }
    // All balls are in flight: the press is ignored.
}

void shot_tick(game_state& game) {
    if (any_button_pressed()) fire(game);
    for (bat_state& bat : game.bats) {
        bat.flap();
        bat.flying = true;
    }
    --shot_ticks;
}

// A bat already hit is still tested, so it can absorb several balls in one frame.
void hit_test(game_state& game) {
    for (bat_state& bat : game.bats) {
        for (ball_state& ball : game.balls) {
            if (ball_hits_bat(ball, bat)) {
                bat.alive = false;
                ball.in_flight = false;
            }
        }
    }
}

// Two pieces of one picture make the endless scroll.
void draw_background(game_state& game) {
    BITMAP* background = game.background.get();
    const int width = background->w;
    game.scroll_x += 2.0f;
    if (game.scroll_x > width) game.scroll_x = 0.0f;
    const int offset = static_cast<int>(game.scroll_x);
    // A picture without mask-coloured pixels copies the same pixels opaque, at a third the cost.
    auto copy = game.background_masked ? masked_blit : blit;
    copy(background, back_buffer, offset, 0, 0, 0, width - offset, picture_h);
    copy(background, back_buffer, 0, 0, width - offset, 0, offset, picture_h);
}

}  // namespace

bool ball_hits_bat(const ball_state& ball, const bat_state& bat) {
    const auto bw = static_cast<float>(ball.frame_picture->w);
    const auto bh = static_cast<float>(ball.frame_picture->h);
    const auto dw = static_cast<float>(bat.frame_picture->w);
    const auto dh = static_cast<float>(bat.frame_picture->h);
    return ball.in_flight && ball.y > bat.y && ball.y + bh < bat.y + dh && ball.x + bw >= bat.x &&
           ball.x + bw <= bat.x + dw;
}

game_state start_game(unsigned seed) {
    game_state game;
    game.scroll_x = 0.0f;
    game.background = load_picture("Data\\hatter1.bmp");
    game.background_masked = has_mask_colour(game.background.get());
    seed_random(seed);
    game.wizard.start();
    game.balls.reserve(ball_count);
    for (int n = 0; n < ball_count; ++n) game.balls.emplace_back();
    game.bats.reserve(bat_count);
    for (int m = 0; m < bat_count; ++m) game.bats.emplace_back();
    show_pointer();
    install_timer();
    // Both ticks start now, in phase, so each shot tick comes with a frame tick in one wake-up;
    // installed again, the menu's frame tick would keep its own phase.
    remove_int(count_frame_tick);
    install_tick(count_frame_tick, 50);
    install_tick(count_shot_tick, 100);
    frame_ticks = 0;
    // The click on Start, or an ESC tapped in the menu, is not this game's.
    forget_presses();
    return game;
}

void game_frame(game_state& game) {
    follow_view_requests();
    if (shot_ticks > 0) shot_tick(game);
    hit_test(game);
    game.wizard.advance();
    draw_background(game);
    for (ball_state& ball : game.balls) ball.update();
    for (bat_state& bat : game.bats) bat.update();
    game.wizard.draw();
    present();
    --frame_ticks;
}

bool game_over() { return escape_pressed() || quit_requested(); }

bool game_turn(game_state& game) {
    if (game_over()) return false;
    if (frame_due()) {
        game_frame(game);
    } else {
        wait_for_tick();
    }
    return true;
}

void run_game(game_state& game) {
    while (game_turn(game)) {
    }
}

void play() {
    game_state game = start_game(static_cast<unsigned>(std::time(nullptr)));
    run_game(game);
}
