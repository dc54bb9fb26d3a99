#pragma once

// The painter's number: fixed point, 16 fractional bits in a 64-bit integer. Every operation is
// integer arithmetic with one defined rounding, so a picture comes out the same bytes on every
// machine, compiler and optimisation level: no float contraction, excess precision or libm.

#include <compare>
#include <concepts>
#include <cstdint>

// Throws: a painter number out of range is a fault in the painter, never silently wrapped.
[[noreturn]] void number_too_large();

inline std::int64_t checked_product(std::int64_t a, std::int64_t b) {
    std::int64_t p = 0;
    if (__builtin_mul_overflow(a, b, &p)) number_too_large();
    return p;
}

struct num {
    static constexpr int frac_bits = 16;
    static constexpr std::int64_t one = std::int64_t{1} << frac_bits;
    std::int64_t raw = 0;

    constexpr num() = default;
    template <std::integral I>
    constexpr num(I i) : raw(static_cast<std::int64_t>(i) * one) {}
    // Only constants: a float computed at run time would bring back what this type removes.
    consteval num(double d) : raw(static_cast<std::int64_t>(d * one + (d < 0 ? -0.5 : 0.5))) {}
    static constexpr num from_raw(std::int64_t r) {
        num n;
        n.raw = r;
        return n;
    }
    // Toward zero, as a float's conversion to int.
    explicit constexpr operator int() const { return static_cast<int>(raw / one); }

    friend constexpr auto operator<=>(num a, num b) = default;
    friend constexpr num operator+(num a, num b) { return from_raw(a.raw + b.raw); }
    friend constexpr num operator-(num a, num b) { return from_raw(a.raw - b.raw); }
    friend constexpr num operator-(num a) { return from_raw(-a.raw); }
    // Rounded to the nearest.
    friend num operator*(num a, num b) {
        return from_raw((checked_product(a.raw, b.raw) + one / 2) >> frac_bits);
    }
    friend num operator/(num a, num b) {
        const std::int64_t n = checked_product(a.raw, one);
        const std::int64_t half = (b.raw < 0 ? -b.raw : b.raw) / 2;
        if (b.raw == 0) number_too_large();
        return from_raw((n < 0 ? n - half : n + half) / b.raw);
    }
    num& operator+=(num b) { return *this = *this + b; }
    num& operator-=(num b) { return *this = *this - b; }
    num& operator*=(num b) { return *this = *this * b; }
    num& operator/=(num b) { return *this = *this / b; }
};

// The constants' last bits are fixed here, not by a library.
inline constexpr num pi = num::from_raw(205887);
inline constexpr num tau = num::from_raw(411775);

constexpr num abs(num a) { return a.raw < 0 ? -a : a; }
int floor_int(num a);
int ceil_int(num a);
num sqrt(num a);
// sqrt(x * x + y * y), rounded down from the exact value.
num hypot(num x, num y);
// x * x + y * y exactly, with 32 fractional bits: the nearest of many points is found on these,
// with one square root at the end (the same result as the smallest hypot, at a fraction of
// the cost).
std::uint64_t square_sum(num x, num y);
num root_of_square_sum(std::uint64_t s);
num sin(num radians);
num cos(num radians);
num exp(num a);
// a to the power p, for a >= 0.
num pow(num a, num p);
