// Times one game frame with every bat and ball on screen (as many as the game has, and more),
// one menu frame (back to back, and paced as the game runs it, against the memory traffic alone),
// single picture loads and the pointer's latency, with the real library in a real window (run it
// under a virtual display).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/scaler.h"
#include "display/views.h"
#include "game.h"
#include "menu.h"
#include "pictures.h"
#include "ticks.h"
#include "x11.h"

namespace {

// Puts every bat and ball on screen, flying, with more of each than the game has when asked.
void fill_the_sky(game_state& g, int bats, int balls) {
    while (static_cast<int>(g.bats.size()) < bats) g.bats.emplace_back();
    while (static_cast<int>(g.balls.size()) < balls) g.balls.emplace_back();
    for (int m = 0; m < bats; ++m) {
        g.bats[m].flying = true;
        g.bats[m].x = 150.0f + (40 * m) % 600;
        g.bats[m].y = (30.0f * m) - 500.0f * (m / 17);
    }
    for (int n = 0; n < balls; ++n) {
        g.balls[n].in_flight = true;
        g.balls[n].x = 150.0f + (30 * n) % 600;
        g.balls[n].y = 560.0f;  // below the bats: every ball keeps flying
    }
}

// A game frame with 15 bats and 20 balls as the game has, and with four and ten times as many.
void game_frame_all_flying(benchmark::State& state) {
    const bool shot_tick = state.range(0) != 0;
    const int bats = static_cast<int>(state.range(1)), balls = static_cast<int>(state.range(2));
    game_state g = start_game(1);
    remove_int(count_frame_tick);
    remove_int(count_shot_tick);
    for (auto _ : state) {
        state.PauseTiming();
        fill_the_sky(g, bats, balls);
        shot_ticks = shot_tick ? 1 : 0;
        state.ResumeTiming();
        game_frame(g);
    }
}
BENCHMARK(game_frame_all_flying)
    ->ArgNames({"shot_tick", "bats", "balls"})
    ->ArgsProduct({{0, 1}, {bat_count}, {ball_count}})
    ->Args({1, 60, 80})
    ->Args({1, 150, 200})
    ->Unit(benchmark::kMicrosecond);

// From a pointer move sent to the X server to the library's mouse_x showing it; the median and
// the largest of the samples are reported as counters.
void pointer_latency(benchmark::State& state) {
    const unsigned long window = wait_for_window("Magic Bats", 2000);
    std::vector<double> samples;
    int x = 100;
    for (auto _ : state) {
        x = x == 100 ? 101 : 100;
        xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " 300");
        const auto sent = std::chrono::steady_clock::now();
        while (mouse_x != x) std::this_thread::sleep_for(std::chrono::microseconds(100));
        samples.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        state.SetIterationTime(samples.back());
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2] * 1000;
    state.counters["max_ms"] = samples.back() * 1000;
}
BENCHMARK(pointer_latency)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void menu_frame_idle(benchmark::State& state) {
    menu_state menu = open_menu();
    for (auto _ : state) menu_frame(menu);
}
BENCHMARK(menu_frame_idle)->Unit(benchmark::kMicrosecond);

// The same frame as the game runs it, one every 50 ms: the caches have lost the frame's 6 MB of
// pictures by then, and most of its time goes to fetching them again.
void menu_frame_paced(benchmark::State& state) {
    menu_state menu = open_menu();
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
        menu_frame(menu);
    }
}
BENCHMARK(menu_frame_paced)->Unit(benchmark::kMicrosecond)->Iterations(100);

// What that fetching alone costs: copying one frame's worth of pixels and comparing two, every
// 50 ms, as the menu frame does with its background, the back buffer and the window's image.
void memory_floor_paced(benchmark::State& state) {
    const std::size_t bytes = 800 * 600 * 4;
    std::vector<unsigned char> picture(bytes, 1), back(bytes, 2), shown(bytes, 1);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
        std::memcpy(back.data(), picture.data(), bytes);
        benchmark::DoNotOptimize(std::memcmp(back.data(), shown.data(), bytes));
    }
}
BENCHMARK(memory_floor_paced)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The scale step alone: the back buffer onto a picture the size of a 1.5x and a 2x window, of
// full screen on 1920 x 1080, 2560 x 1440 and 3840 x 2160.
void scale_step(benchmark::State& state) {
    BITMAP* target =
        create_bitmap(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    picture_scaler scaler;
    for (auto _ : state) scaler.scale(back_buffer, target);
    destroy_bitmap(target);
}
BENCHMARK(scale_step)
    ->ArgNames({"w", "h"})
    ->Args({1200, 900})
    ->Args({1600, 1200})
    ->Args({1440, 1080})
    ->Args({1920, 1440})
    ->Args({2880, 2160})
    ->Unit(benchmark::kMicrosecond);

void load_one_picture(benchmark::State& state, const char* name) {
    for (auto _ : state) benchmark::DoNotOptimize(load_picture(name));
}
BENCHMARK_CAPTURE(load_one_picture, wizard, "Data\\ember1.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_one_picture, bat, "Data\\denever1.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_one_picture, ball, "Data\\magicball1.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_one_picture, button, "Data\\start1.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_one_picture, background, "Data\\hatter1.bmp")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    start_graphics(picture_w, picture_h);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop_graphics();
    return 0;
}
