#include "random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// The first numbers of three seeds, as glibc's rand() gives them: the recorded replay's bats
// came from it, so every platform must draw the same.
TEST(random, gives_glibc_s_sequence_for_each_seed) {
    const struct {
        unsigned seed;
        int first[3];
    } cases[] = {{1, {1804289383, 846930886, 1681692777}},
                 {42, {71876166, 708592740, 1483128881}},
                 {0, {1804289383, 846930886, 1681692777}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        seed_random(c.seed);
        for (int n : c.first) EXPECT_EQ(random_number(), n);
    }
}

#ifdef __GLIBC__
// Where the C library is glibc, a long run of any seed matches its rand() number for number.
TEST(random, follows_the_c_library_s_rand_where_that_is_glibc) {
    for (const unsigned seed : {1u, 7u, 123456789u, 4000000000u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        seed_random(seed);
        int differing = 0;
        for (int n = 0; n < 100000; ++n) differing += random_number() != std::rand();
        EXPECT_EQ(differing, 0);
    }
}
#endif
