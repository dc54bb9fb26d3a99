#include "game.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "grafika.h"
#include "input.h"
#include "platform.h"
#include "ticks.h"

namespace {

constexpr auto first_frame = first_frame_name<sizeof(game_state::ember)>(wizard_frames);
static_assert(first_frame[wizard_frames.digit_index()] == '1' && first_frame.back() == '\0',
              "the first frame's name fits its buffer with the digit where the frame stores it");

void fire(game_state& game) {
    for (Lovedek& ball : game.golyok) {
        if (ball.vane != 1) {
            ball.vane = 1;
            return;
        }
    }
    // All balls are in flight: the press is ignored.
}

void shot_tick(game_state& game) {
    if (any_button_pressed()) fire(game);
    for (Denever& bat : game.deneverek) {
        bat.loadol();
        bat.vane = 1;
    }
    --loves;
}

// A bat already hit is still tested, so it can absorb several balls in one frame.
void hit_test(game_state& game) {
    for (Denever& bat : game.deneverek) {
        for (Lovedek& ball : game.golyok) {
            if (ball_hits_bat(ball, bat)) {
                bat.elet = 0;
                ball.vane = 0;
            }
        }
    }
}

void advance_player(game_state& game) {
    game.i = next_frame_digit(game.i, wizard_frames.last_digit());
    load_frame(game.ember, wizard_frames.digit_index(), game.i, game.kember);
}

// Two pieces of one picture make the endless scroll.
void draw_background(game_state& game) {
    BITMAP* background = game.hatter1.get();
    const int width = background->w;
    game.x1 += 2.0f;
    if (game.x1 > width) game.x1 = 0.0f;
    const int offset = static_cast<int>(game.x1);
    // A picture without mask-coloured pixels copies the same pixels opaque, at a third the cost.
    auto copy = game.hatter1_masked ? masked_blit : blit;
    copy(background, vscreen, offset, 0, 0, 0, width - offset, window_h);
    copy(background, vscreen, 0, 0, width - offset, 0, offset, window_h);
}

// The figure's bottom edge stays on screen; there is no limit at the top.
void draw_player(const game_state& game) {
    BITMAP* figure = game.kember.get();
    const int lowest_row = window_h - figure->h;
    const int pointer_row = pointer_y();
    const int row = pointer_row < lowest_row ? pointer_row : lowest_row;
    draw_masked(figure, player_x, row);
}

}  // namespace

bool ball_hits_bat(const Lovedek& ball, const Denever& bat) {
    const auto bw = static_cast<float>(ball.kmball->w);
    const auto bh = static_cast<float>(ball.kmball->h);
    const auto dw = static_cast<float>(bat.kdenever->w);
    const auto dh = static_cast<float>(bat.kdenever->h);
    return ball.vane == 1 && ball.y > bat.y && ball.y + bh < bat.y + dh && ball.x + bw >= bat.x &&
           ball.x + bw <= bat.x + dw;
}

game_state start_game(unsigned seed) {
    game_state game;
    game.x1 = 0.0f;
    game.i = '1';
    game.hatter1 = load_picture("Data\\hatter1.bmp");
    game.hatter1_masked = has_mask_colour(game.hatter1.get());
    std::copy(first_frame.begin(), first_frame.end(), game.ember);
    std::srand(seed);
    game.kember = load_picture(game.ember);
    game.golyok.reserve(ball_count);
    for (int n = 0; n < ball_count; ++n) game.golyok.emplace_back();
    game.deneverek.reserve(bat_count);
    for (int m = 0; m < bat_count; ++m) game.deneverek.emplace_back();
    show_mouse(screen);
    pointer_shown();
    install_timer();
    install_tick(szamlalo, 50);
    install_tick(lo, 100);
    counter = 0;
    // The click on Start, or an ESC tapped in the menu, is not this game's.
    forget_presses();
    return game;
}

void game_frame(game_state& game) {
    if (loves > 0) shot_tick(game);
    hit_test(game);
    advance_player(game);
    draw_background(game);
    for (Lovedek& ball : game.golyok) ball.frissit();
    for (Denever& bat : game.deneverek) bat.frissit();
    draw_player(game);
    present();
    --counter;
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
