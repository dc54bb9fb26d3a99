#include "ticks.h"

#include <allegro.h>

std::atomic<int> counter{0};
std::atomic<int> loves{0};

// Only the callback raises a counter, so the test and the increment need no lock.
void szamlalo() {
    if (counter <= 1) ++counter;
}

void lo() {
    if (loves <= 1) ++loves;
}

void wait_for_tick() { rest(1); }
