#include "random.h"

#include <array>

namespace {

// glibc's default generator (TYPE_3): an additive feedback over 31 words, each new word the sum
// of the words 3 and 31 back, its top 31 bits given out. The words wrap at 2^32.
constexpr int words = 31;
constexpr int lag = 3;

struct sequence {
    std::array<std::uint32_t, words> word{};
    int front = lag;  // the word that takes the sum
    int rear = 0;     // the word added to it
};
sequence state;

std::uint32_t next_word() {
    state.word[state.front] += state.word[state.rear];
    const std::uint32_t out = state.word[state.front];
    state.front = (state.front + 1) % words;
    state.rear = (state.rear + 1) % words;
    return out;
}

}  // namespace

// The first words come from the seed by the "minimal standard" generator (16807 x mod 2^31 - 1,
// in Schrage's form with 32-bit signed words, as glibc computes it); the first 310 sums are
// thrown away.
void seed_random(unsigned seed) {
    std::int32_t value = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
    state = {};
    state.word[0] = static_cast<std::uint32_t>(value);
    for (int n = 1; n < words; ++n) {
        const std::int64_t high = value / 127773, low = value % 127773;
        std::int64_t next = 16807 * low - 2836 * high;
        if (next < 0) next += 2147483647;
        value = static_cast<std::int32_t>(next);
        state.word[n] = static_cast<std::uint32_t>(value);
    }
    for (int n = 0; n < 10 * words; ++n) next_word();
}

int random_number() { return static_cast<int>(next_word() >> 1); }
