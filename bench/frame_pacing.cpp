// Runs a real game loop (real ticks, real window) for the given seconds and prints the
// intervals between presented frames: min / median / p99 / max in milliseconds; with
// --fullscreen after the seconds, in full screen. scripts/measure-pacing.sh runs it idle, with
// every core busy, and in full screen.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/views.h"
#include "game.h"
#include "layout.h"
#include "ticks.h"

int main(int argc, char** argv) {
    using clock = std::chrono::steady_clock;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const bool fullscreen = argc > 2 && std::strcmp(argv[2], "--fullscreen") == 0;
    start_graphics(picture_w, picture_h, {.scale = whole_scale, .fullscreen = fullscreen});
    {
        game_state game = start_game(1);
        std::vector<clock::time_point> presents;
        const auto end = clock::now() + std::chrono::seconds(seconds);
        while (clock::now() < end) {
            if (frame_ticks > 0) {
                game_frame(game);
                presents.push_back(clock::now());
            } else {
                wait_for_tick();
            }
        }
        std::vector<double> gaps;
        for (std::size_t i = 1; i < presents.size(); ++i)
            gaps.push_back(
                std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
        std::sort(gaps.begin(), gaps.end());
        if (gaps.empty()) return 1;
        std::printf("%zu frames: min %.1f  median %.1f  p99 %.1f  max %.1f ms\n", presents.size(),
                    gaps.front(), gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
    }
    stop_graphics();
    return 0;
}
