#pragma once

#include <string>

// "800 x 600", as every message names a size.
inline std::string size_text(long w, long h) {
    return std::to_string(w) + " x " + std::to_string(h);
}
