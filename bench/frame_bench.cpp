// Times one game frame with every bat and ball on screen, one menu frame, and single picture
// loads, with the real library in a real window (run it under a virtual display).

#include <benchmark/benchmark.h>

#include "game.h"
#include "grafika.h"
#include "menu.h"
#include "pictures.h"
#include "ticks.h"

namespace {

// Puts all 15 bats and all 20 balls on screen, flying.
void fill_the_sky(game_state& g) {
    for (int m = 0; m < bat_count; ++m) {
        g.deneverek[m].vane = 1;
        g.deneverek[m].x = 150.0f + 40 * m;
        g.deneverek[m].y = 30.0f * m;
    }
    for (int n = 0; n < ball_count; ++n) {
        g.golyok[n].vane = 1;
        g.golyok[n].x = 150.0f + 30 * n;
        g.golyok[n].y = 560.0f;  // below the bats: every ball keeps flying
    }
}

void game_frame_all_flying(benchmark::State& state) {
    const bool shot_tick = state.range(0) != 0;
    game_state g = start_game(1);
    remove_int(szamlalo);
    remove_int(lo);
    for (auto _ : state) {
        state.PauseTiming();
        fill_the_sky(g);
        loves = shot_tick ? 1 : 0;
        state.ResumeTiming();
        game_frame(g);
    }
}
BENCHMARK(game_frame_all_flying)
    ->ArgName("shot_tick")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void menu_frame_idle(benchmark::State& state) {
    menu_state menu = open_menu();
    for (auto _ : state) menu_frame(menu);
}
BENCHMARK(menu_frame_idle)->Unit(benchmark::kMicrosecond);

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
    grafika_be(800, 600);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    grafika_ki();
    return 0;
}
