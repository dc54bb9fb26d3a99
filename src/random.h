#pragma once

#include <cstdint>

// The game's random numbers: the sequence of glibc's srand() and rand(), computed here, so that a
// seed gives the same bats with every C library (Windows' rand() is another generator, with
// numbers only up to 32767).

// Starts the sequence of the seed, as srand(seed) does.
void seed_random(unsigned seed);
// The next number of the sequence, from 0 to 2^31 - 1, as rand() gives it.
int random_number();
