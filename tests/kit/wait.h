#pragma once

// The one wait of the tests: poll until what is looked for holds.

#include <chrono>
#include <stdexcept>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <allegro.h>
#endif

// How long a test waits for something that should happen: long enough for a slow or busy
// machine, and spent only when it does not happen.
inline constexpr std::chrono::milliseconds patience{5000};

// A failed X request, such as reading a window that is being made or re-made: the tests' X
// helpers throw it, and a poll takes it for "not yet".
struct x_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Polls until done() holds or limit has passed; whether it held.
template <typename F>
bool within(F done, std::chrono::milliseconds limit = patience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        try {
            if (done()) return true;
        } catch (const x_error&) {
        }
        if (std::chrono::steady_clock::now() > end) return false;
#ifdef __EMSCRIPTEN__
        // A page has one thread: the library's timers run only while it waits in the library.
        rest(5);
#else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
    }
}
