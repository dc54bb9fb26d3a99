/*
 * Runs the main menu as a loop that draws a frame when one is due and otherwise waits for a tick.
 * Each frame picks the button pictures by the pointer's place, presents them over the background,
 * then acts on a click. Start plays a whole game inside that frame; Exit sets a flag the loop
 * tests.
 */
#include "menu.h"

#include "display/display.h"
#include "game.h"
#include "input.h"
#include "layout.h"
#include "ticks.h"

namespace {

void draw_whole(BITMAP* picture, int x, int y) {
    blit(picture, back_buffer, 0, 0, x, y, picture->w, picture->h);
}

// Strict on all sides: Start takes columns 301 to 469 and rows 101 to 129.
bool in_button_box(int x, int y, int top) {
    return x > button_x && x < button_x + button_w && y > top && y < top + button_h;
}

}  // namespace

bool in_start_box(int x, int y) { return in_button_box(x, y, start_y); }

bool in_exit_box(int x, int y) { return in_button_box(x, y, exit_y); }

menu_state open_menu() {
    menu_state menu;
    menu.background = load_picture("Data\\menuhatter.bmp");
    menu.start = load_picture("Data\\start1.bmp");
    menu.exit = load_picture("Data\\exit1.bmp");
    install_tick(count_frame_tick, 50);
    menu.exit_chosen = false;
    show_pointer();
    // Ticks counted since the install above are dropped.
    frame_ticks = 0;
    forget_presses();
    return menu;
}

void menu_frame(menu_state& menu) {
    follow_view_requests();
    // Both buttons are reloaded every frame, lit or not.
    menu.start.reset();
    menu.start = load_picture(in_start_box(pointer_x(), pointer_y()) ? "Data\\start2.bmp"
                                                                     : "Data\\start1.bmp");
    menu.exit.reset();
    menu.exit =
        load_picture(in_exit_box(pointer_x(), pointer_y()) ? "Data\\exit2.bmp" : "Data\\exit1.bmp");
    // Drawn first, since it covers the whole last frame.
    blit(menu.background.get(), back_buffer, 0, 0, 0, 0, picture_w, picture_h);
    draw_whole(menu.start.get(), button_x, start_y);
    draw_whole(menu.exit.get(), button_x, exit_y);
    present();
    // A click acts while held, with no wait for the release; a quicker one counts too.
    const bool left = left_button_pressed();
    // Both tests share one read of the button, because reading clears a quick click.
    if (in_exit_box(pointer_x(), pointer_y()) && left) menu.exit_chosen = true;
    if (in_start_box(pointer_x(), pointer_y()) && left) play();
    --frame_ticks;
}

void run_menu() {
    menu_state menu = open_menu();
    while (!menu.exit_chosen && !quit_requested()) {
        if (frame_due()) {
            menu_frame(menu);
        } else {
            wait_for_tick();
        }
    }
}
