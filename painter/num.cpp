#include "num.h"

#include <bit>
#include <stdexcept>

namespace {

// Inner results keep 30 fractional bits ("q30"), turns and powers of two 46 ("q46").
constexpr int q30 = 30, q46 = 46;
constexpr std::int64_t inv_tau_q30 = 170891319;  // 1 / (2 pi)
constexpr std::int64_t log2_e_q30 = 1549082005;  // 1 / ln 2

std::uint64_t isqrt(std::uint64_t v) {
    std::uint64_t root = 0, bit = std::uint64_t{1} << 62;
    while (bit > v) bit >>= 2;
    for (; bit; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

// sin(pi / 2 * u) for u in [0, 1], both q30: its Taylor series to u^13 (error below 1e-9).
std::int64_t quarter_sine(std::int64_t u) {
    static constexpr std::int64_t terms[] = {61,       -3864,      172272,    -5026995,
                                             85569306, -693598668, 1686629713};
    const std::int64_t u2 = (u * u) >> q30;
    std::int64_t p = 0;
    for (std::int64_t t : terms) p = ((p * u2) >> q30) + t;
    return (p * u) >> q30;
}

// The sine of a phase in turns, q30 in [0, 1), as a number.
num sine_of_phase(std::int64_t phase) {
    constexpr std::int64_t quarter = std::int64_t{1} << (q30 - 2), whole = std::int64_t{1} << q30;
    const std::int64_t u = (phase % quarter) << 2;
    const std::int64_t quadrant = phase / quarter;
    const std::int64_t s = quarter_sine(quadrant % 2 ? whole - u : u);
    const std::int64_t rounded =
        (s + (std::int64_t{1} << (q30 - num::frac_bits - 1))) >> (q30 - num::frac_bits);
    return num::from_raw(quadrant < 2 ? rounded : -rounded);
}

std::int64_t phase_of(num radians) {
    const std::int64_t turns_q46 = checked_product(radians.raw, inv_tau_q30);
    return (turns_q46 & ((std::int64_t{1} << q46) - 1)) >> (q46 - q30);
}

// 2 to the power y, y in q46.
num exp2_q46(std::int64_t y) {
    // 2^f = e^(f ln 2) for f in [0, 1): its Taylor series to f^10, q30.
    static constexpr std::int64_t terms[] = {
        8, 109, 1419, 16377, 165394, 1431680, 10327387, 59597083, 257941248, 744261118, 1073741824};
    const std::int64_t whole = y >> q46;
    const std::int64_t f = (y & ((std::int64_t{1} << q46) - 1)) >> (q46 - q30);
    std::int64_t p = 0;
    for (std::int64_t t : terms) p = ((p * f) >> q30) + t;
    const std::int64_t shift = q30 - num::frac_bits - whole;  // from q30 to 16 bits, times 2^whole
    if (shift >= 62) return 0;
    if (shift >= 0) return num::from_raw((p + (std::int64_t{1} << shift >> 1)) >> shift);
    if (-shift > 30) number_too_large();
    return num::from_raw(p << -shift);
}

// log2 of a positive number, q30.
std::int64_t log2_q30(std::int64_t raw) {
    const int top = std::bit_width(static_cast<std::uint64_t>(raw)) - 1;
    std::int64_t result = static_cast<std::int64_t>(top - num::frac_bits) << q30;
    // the mantissa in [1, 2), q30; squaring it yields the next bit of the logarithm
    std::int64_t z = top >= q30 ? raw >> (top - q30) : raw << (q30 - top);
    for (int bit = q30 - 1; bit >= 0; --bit) {
        z = (z * z) >> q30;
        if (z >= std::int64_t{2} << q30) {
            z >>= 1;
            result += std::int64_t{1} << bit;
        }
    }
    return result;
}

}  // namespace

void number_too_large() { throw std::overflow_error("painter number out of range"); }

int floor_int(num a) { return static_cast<int>(a.raw >> num::frac_bits); }
int ceil_int(num a) { return -static_cast<int>((-a.raw) >> num::frac_bits); }

num sqrt(num a) {
    if (a.raw < 0) throw std::domain_error("painter square root of a negative number");
    return num::from_raw(static_cast<std::int64_t>(isqrt(checked_product(a.raw, num::one))));
}

std::uint64_t square_sum(num x, num y) {
    const std::uint64_t xx = checked_product(x.raw, x.raw), yy = checked_product(y.raw, y.raw);
    if (xx + yy < xx) number_too_large();
    return xx + yy;
}

num root_of_square_sum(std::uint64_t s) {
    return num::from_raw(static_cast<std::int64_t>(isqrt(s)));
}

num hypot(num x, num y) { return root_of_square_sum(square_sum(x, y)); }

num sin(num radians) { return sine_of_phase(phase_of(radians)); }

num cos(num radians) {
    return sine_of_phase((phase_of(radians) + (std::int64_t{1} << (q30 - 2))) %
                         (std::int64_t{1} << q30));
}

num exp(num a) { return exp2_q46(checked_product(a.raw, log2_e_q30)); }

num pow(num a, num p) {
    if (a.raw < 0) throw std::domain_error("painter power of a negative number");
    if (a.raw == 0) return 0;
    return exp2_q46(checked_product(log2_q30(a.raw), p.raw));
}
