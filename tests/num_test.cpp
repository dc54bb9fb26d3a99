// The painter's fixed-point number against the C library's floating point: the pictures'
// shapes depend on it being right, not only on it being the same everywhere.

#include "num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>

// How a failure shows a number.
void PrintTo(const num& n, std::ostream* out) { *out << n.raw << " / 65536"; }

namespace {

double value(num n) { return static_cast<double>(n.raw) / num::one; }
// Rounds to the nearest step of 1/65536, so 1.4 (91750.4 steps) becomes 91750.
num from(double d) { return num::from_raw(std::llround(d * num::one)); }

// The smallest step between two numbers; the tolerances below are multiples of it.
constexpr double last_bit = 1.0 / num::one;

// A fixed-point function, its floating-point counterpart, the range to compare them over and the
// largest absolute difference allowed.
struct function_case {
    const char* name;
    std::function<num(num)> fixed;
    std::function<double(double)> reference;
    double from, to, tolerance;
};

}  // namespace

TEST(painter_num, functions_agree_with_floating_point_over_the_ranges_the_painter_uses) {
    const function_case cases[] = {
        // the hills' waves reach some 70 radians
        {"sin", [](num a) { return sin(a); }, [](double a) { return std::sin(a); }, -80, 80,
         2 * last_bit},
        {"cos", [](num a) { return cos(a); }, [](double a) { return std::cos(a); }, -80, 80,
         2 * last_bit},
        {"sqrt", [](num a) { return sqrt(a); }, [](double a) { return std::sqrt(a); }, 0, 5000,
         last_bit},
        // relative: e^3 is 20
        {"exp", [](num a) { return exp(a); }, [](double a) { return std::exp(a); }, -20, 3,
         40 * last_bit},
        {"pow 1.4", [](num a) { return pow(a, 1.4); },
         [](double a) { return std::pow(a, value(num(1.4))); }, 0, 1, 4 * last_bit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i <= 2000; ++i) {
            // 2001 evenly spaced points with both ends included; for sin from -80 to 80 they are
            // 0.08 apart.
            const num a = from(c.from + (c.to - c.from) * i / 2000);
            // The reference gets the argument after its rounding to fixed point, so only the
            // function's own error counts. The exponent of pow is rounded for the same reason.
            ASSERT_NEAR(value(c.fixed(a)), c.reference(value(a)), c.tolerance) << "at " << value(a);
        }
    }
}

TEST(painter_num, quarter_turns_and_roots_are_exact) {
    EXPECT_EQ(sin(num(0)).raw, 0);
    EXPECT_EQ(cos(num(0)), num(1));
    EXPECT_EQ(sin(pi / 2), num(1));
    EXPECT_EQ(sin(-pi / 2), num(-1));
    EXPECT_EQ(hypot(num(3), num(4)), num(5));
    EXPECT_EQ(hypot(num(-3), num(4)), num(5));
    EXPECT_EQ(sqrt(num(2)).raw, 92681);  // floor(sqrt(2) * 65536)
    // Squaring doubles the 16 fraction bits to 32, so 9 + 16 = 25 stands shifted left by 32.
    EXPECT_EQ(square_sum(num(3), num(-4)), std::uint64_t{25} << 32);
}

TEST(painter_num, arithmetic_rounds_to_the_nearest_and_truncates_like_a_cast) {
    // 65536 / 3 is 21845.33 and goes down, while 131072 / 3 is 43690.67 and goes up to 43691; the
    // negative quotient mirrors the positive one.
    EXPECT_EQ(num(1) / 3, num::from_raw(21845));
    EXPECT_EQ(num(2) / 3, num::from_raw(43691));
    EXPECT_EQ(num(-2) / 3, num::from_raw(-43691));
    EXPECT_EQ(num(0.5) * num(0.5), num(0.25));
    EXPECT_EQ(num::from_raw(1) * num(0.5), num::from_raw(1));  // a half rounds up
    EXPECT_EQ(static_cast<int>(num(-2.75)), -2);
    EXPECT_EQ(floor_int(num(-2.25)), -3);
    EXPECT_EQ(ceil_int(num(-2.25)), -2);
    EXPECT_EQ(ceil_int(num(2.25)), 3);
}

TEST(painter_num, out_of_range_is_an_error_never_a_wrapped_value) {
    // The product 1e18 would need a raw value of about 6.6e22, far beyond the 64-bit limit of
    // about 9.2e18, though each factor fits.
    EXPECT_THROW(num(1e9) * num(1e9), std::overflow_error);
    EXPECT_THROW(num(1) / num(0), std::overflow_error);
    EXPECT_THROW(sqrt(num(-1)), std::domain_error);
    EXPECT_THROW(pow(num(-1), num(2)), std::domain_error);
}
