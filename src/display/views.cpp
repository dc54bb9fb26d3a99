/*
 * Works out in whole numbers where the picture lies on a window, and maps a window position back
 * to a picture pixel. Scales are integer hundredths, and divisions round down. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "views.h"

#include <algorithm>

#include "layout.h"

std::optional<int> read_scale(std::string_view text) {
    const auto digit = [&](std::size_t n) {
        return n < text.size() && text[n] >= '0' && text[n] <= '9';
    };
    if (!digit(0)) return std::nullopt;
    int scale = (text[0] - '0') * whole_scale;
    if (text.size() > 1) {
        // A point needs one or two digits after it, so "1." and "1.234" are refused.
        if (text[1] != '.' || text.size() > 4 || !digit(2) || (text.size() == 4 && !digit(3)))
            return std::nullopt;
        // The first decimal counts tens of hundredths: "1.25" gives 100 + 20 + 5.
        scale += (text[2] - '0') * 10 + (text.size() == 4 ? text[3] - '0' : 0);
    }
    if (scale < min_window_scale || scale > max_window_scale) return std::nullopt;
    return scale;
}

std::string scale_text(int scale) {
    std::string text = std::to_string(scale / whole_scale);
    const int hundredths = scale % whole_scale;
    if (hundredths == 0) return text;
    // Tens are written even when zero: 105 must become "1.05", not "1.5".
    text += '.' + std::to_string(hundredths / 10);
    if (hundredths % 10) text += std::to_string(hundredths % 10);
    return text;
}

view window_view(int scale) {
    const int w = picture_w * scale / whole_scale, h = picture_h * scale / whole_scale;
    return view{w, h, 0, 0, w, h, false};
}

view fitted_view(int window_w, int window_h) {
    // The side that runs out first fixes the size; the other gets bars.
    int w = window_w, h = window_w * picture_h / picture_w;
    // For 1000 x 600 the full width would need 750 rows, so the height rules: 800 x 600, with
    // 100-column bars.
    if (h > window_h) {
        h = window_h;
        w = window_h * picture_w / picture_h;
    }
    return view{window_w, window_h, (window_w - w) / 2, (window_h - h) / 2, w, h, false};
}

view fullscreen_view(int screen_w, int screen_h) {
    view v = fitted_view(screen_w, screen_h);
    v.fullscreen = true;
    return v;
}

int fitting_scale(int wanted, int screen_w, int screen_h) {
    const int widest = screen_w * whole_scale / picture_w,
              tallest = screen_h * whole_scale / picture_h;
    // The floor is applied last, so on a tiny screen the result may not fit.
    return std::max(min_fitted_scale, std::min({wanted, widest, tallest}));
}

// The picture exactly fills the window: a plain copy shows it.
bool is_unscaled(const view& v) {
    return v.window_w == picture_w && v.window_h == picture_h && v.w == picture_w &&
           v.h == picture_h;
}

int picture_coordinate(int at, int offset, int size, int picture_size) {
    // Stopping at size - 1 keeps the result below picture_size; size must be at least 1.
    const int inside = std::clamp(at - offset, 0, size - 1);
    return static_cast<int>(static_cast<long long>(inside) * picture_size / size);
}
