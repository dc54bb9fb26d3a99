#pragma once

// What a step throws, for a test that expects it to fail with a given message.

#include <string>

// The message of the E that f throws, or "nothing thrown".
template <typename E, typename F>
std::string thrown(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "nothing thrown";
}
