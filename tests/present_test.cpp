#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "allegro_helpers.h"
#include "display/display.h"
#include "layout.h"
#include "platform/server_scaling.h"
#include "platform/window.h"
#include "threads.h"

namespace {

struct band_case {
    const char* name;
    int first, end;  // rows [first, end) changed; first == end: none
};
// Every edge of the band search: the first and the last row, both at once, none, all.
const band_case band_cases[] = {
    {"nothing", 0, 0},
    {"the first row", 0, 1},
    {"the last row", picture_h - 1, picture_h},
    {"a middle band", picture_h / 3, picture_h / 2},
    {"the whole frame", 0, picture_h},
};

// The window as the X server shows it equals the back buffer.
bool window_shows_back_buffer() {
    const image expected = pixels(back_buffer);
    return within(
        [&] { return capture(game_window(), 0, 0, picture_w, picture_h).px == expected.px; });
}

}  // namespace

TEST(present, the_window_shows_the_whole_back_buffer_whatever_band_changed) {
    for (const band_case& c : band_cases) {
        SCOPED_TRACE(c.name);
        clear_to_color(back_buffer, makecol(10, 20, 30));
        present();
        ASSERT_TRUE(window_shows_back_buffer());
        if (c.first < c.end)
            rectfill(back_buffer, 0, c.first, picture_w - 1, c.end - 1, makecol(200, 100, 50));
        // A pixel at each end of the changed rows, so that a band cut short by one shows.
        if (c.first < c.end) putpixel(back_buffer, picture_w - 1, c.end - 1, makecol(1, 2, 3));
        present();
        EXPECT_TRUE(window_shows_back_buffer());
    }
}

#ifdef MAGICBATS_QUIET_INPUT_THREAD
// The library's own input thread wakes a thousand times a second; ours sleeps until the X
// server sends something.
TEST(input_thread, sleeps_while_nothing_happens) {
    ASSERT_TRUE(move_pointer(off_buttons_x, off_buttons_y));
    const long input = threads_of_this_process().at(1);
    const long before = switches_of(input);
    usleep(500'000);
    EXPECT_LT(switches_of(input) - before, 10);
    // And still sees the pointer at once.
    EXPECT_TRUE(move_pointer(play_x, low_row));
}
#endif

TEST(pointer, shown_by_the_x_server_leaves_no_10_ms_timer) {
    show_pointer();
    ASSERT_TRUE(gfx_capabilities & GFX_HW_CURSOR);
    for (int n = 0; n < MAX_TIMERS; ++n) {
        const bool pointer_timer =
            _timer_queue[n].proc && _timer_queue[n].speed == MSEC_TO_TIMER(10);
        EXPECT_FALSE(pointer_timer) << "timer " << n;
    }
}
