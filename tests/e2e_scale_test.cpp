// End to end: the smallest and the largest --scale, in both forms, on the test's display with
// no window manager. The largest does not fit this screen, so the game says so and takes the
// largest that does: it was accepted, not refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_process.h"
#include "view.h"
#include "window_picture.h"
#include "x11.h"

TEST(options, the_smallest_and_the_largest_scale_are_accepted_in_both_forms) {
    const placement screen = screen_of_display();
    ASSERT_LT(screen.w, max_window_scale * window_w) << "a screen where the largest cannot fit";
    const std::string largest = std::to_string(max_window_scale);
    const std::string shrunk = "magicbats: a " + std::to_string(max_window_scale * window_w) +
                               " x " + std::to_string(max_window_scale * window_h) +
                               " window does not fit the " + std::to_string(screen.w) + " x " +
                               std::to_string(screen.h) + " screen; using --scale 1\n";
    // The arguments, and what the game says on stderr.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--scale", "1"}, ""},
        {{"--scale=1"}, ""},
        {{"--scale", largest}, shrunk},
        {{"--scale=" + largest}, shrunk},
    };
    for (const auto& [args, said] : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        game_process game(launch{.args = args});
        const unsigned long w = menu_window();
        ASSERT_NE(w, 0u) << game.errors();
        EXPECT_EQ(placement_of(w).w, window_w);
        EXPECT_EQ(placement_of(w).h, window_h);
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), said);
    }
}
