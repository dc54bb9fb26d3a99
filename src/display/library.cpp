#include "library.h"

#include <jpgalleg.h>

#include "display.h"
#include "input.h"
#include "platform/lifetime.h"
#include "platform/window.h"
#include "platform/window_watch.h"
#include "present.h"
#include "shown_view.h"

BITMAP* back_buffer = nullptr;

std::string library_reason() {
    return allegro_error[0] ? allegro_error : "no display or system driver could be started";
}

void start_graphics(int resx, int resy, display_choice choice) {
    name_window();
    if (start_library() != 0) throw graphics_error("cannot start the library: " + library_reason());
    // A quit asked while the library started: stop_graphics shuts down what did start.
    if (quit_requested()) return;
    if (install_keyboard() != 0)
        throw graphics_error("cannot use the keyboard: " + library_reason());
    if (install_mouse() < 0) throw graphics_error("cannot use the mouse: " + library_reason());
    // The library's loader takes .jpg files too, as a player's own pictures may be; ours are BMP.
    jpgalleg_init();
    enable_hardware_cursor();
    set_color_depth(32);
    back_buffer = create_bitmap(resx, resy);
    if (!back_buffer) throw graphics_error("cannot make the back buffer: out of memory");
    open_first_view(choice);
    set_window_icons();
    install_lost_display_handlers();
    start_window_watch();
    say_present_path();
    set_window_title("Magic Bats");
    install_input_callbacks();
    send_window_requests();
}

void stop_graphics() {
    stop_window_watch();
    close_shown_view();
    if (back_buffer) destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    // The input first, while the window stands. allegro_exit ends the screen first, which on
    // Windows lets go of the keyboard and mouse; their handlers then ask the window's thread to
    // take them back just as they are removed, and under Wine that can wait for ever.
    remove_mouse();
    remove_keyboard();
    allegro_exit();
}

void draw_masked(BITMAP* picture, int x, int y) {
    masked_blit(picture, back_buffer, 0, 0, x, y, picture->w, picture->h);
}
