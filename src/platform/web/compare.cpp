#include <wasm_simd128.h>

#include <cstddef>

// The C library's memcmp, sixteen bytes at a time. The shell compares every row of a frame with
// the one shown, which is most of an idle menu frame's time, and emscripten's own memcmp goes
// four bytes at a time. The answer is the C library's: the sign of the first byte that differs,
// as unsigned chars.
extern "C" int memcmp(const void* a, const void* b, std::size_t n) {
    const auto* l = static_cast<const unsigned char*>(a);
    const auto* r = static_cast<const unsigned char*>(b);
    while (n >= 16) {
        if (!wasm_i8x16_all_true(wasm_i8x16_eq(wasm_v128_load(l), wasm_v128_load(r)))) break;
        l += 16;
        r += 16;
        n -= 16;
    }
    for (; n; --n, ++l, ++r)
        if (*l != *r) return *l - *r;
    return 0;
}
