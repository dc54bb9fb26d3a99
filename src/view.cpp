#include "view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "layout.h"

std::optional<int> read_scale(std::string_view text) {
    const auto digit = [&](std::size_t n) {
        return n < text.size() && text[n] >= '0' && text[n] <= '9';
    };
    if (!digit(0)) return std::nullopt;
    int scale = (text[0] - '0') * whole_scale;
    if (text.size() > 1) {
        if (text[1] != '.' || text.size() > 4 || !digit(2) || (text.size() == 4 && !digit(3)))
            return std::nullopt;
        scale += (text[2] - '0') * 10 + (text.size() == 4 ? text[3] - '0' : 0);
    }
    if (scale < min_window_scale || scale > max_window_scale) return std::nullopt;
    return scale;
}

std::string scale_text(int scale) {
    std::string text = std::to_string(scale / whole_scale);
    const int hundredths = scale % whole_scale;
    if (hundredths == 0) return text;
    text += '.' + std::to_string(hundredths / 10);
    if (hundredths % 10) text += std::to_string(hundredths % 10);
    return text;
}

view window_view(int scale) {
    const int w = window_w * scale / whole_scale, h = window_h * scale / whole_scale;
    return view{w, h, 0, 0, w, h, false};
}

view fullscreen_view(int screen_w, int screen_h) {
    // The side that runs out first fixes the size; the other gets bars.
    int w = screen_w, h = screen_w * window_h / window_w;
    if (h > screen_h) {
        h = screen_h;
        w = screen_h * window_w / window_h;
    }
    return view{screen_w, screen_h, (screen_w - w) / 2, (screen_h - h) / 2, w, h, true};
}

int fitting_scale(int wanted, int screen_w, int screen_h) {
    const int widest = screen_w * whole_scale / window_w,
              tallest = screen_h * whole_scale / window_h;
    return std::max(min_window_scale, std::min({wanted, widest, tallest}));
}

// The picture exactly fills the window: a plain copy shows it.
bool is_unscaled(const view& v) {
    return v.window_w == window_w && v.window_h == window_h && v.w == window_w && v.h == window_h;
}

int picture_coordinate(int at, int offset, int size, int picture_size) {
    const int inside = std::clamp(at - offset, 0, size - 1);
    return static_cast<int>(static_cast<long long>(inside) * picture_size / size);
}

void picture_scaler::scale(BITMAP* from, BITMAP* to) {
    if (static_cast<int>(columns_.size()) != to->w || from_w_ != from->w) {
        columns_.resize(to->w);
        for (int x = 0; x < to->w; ++x) columns_[x] = picture_coordinate(x, 0, to->w, from->w);
        from_w_ = from->w;
    }
    const std::size_t row_bytes = sizeof(std::uint32_t) * to->w;
    int built = -1;  // the source row the previous target row came from
    for (int y = 0; y < to->h; ++y) {
        const int source = picture_coordinate(y, 0, to->h, from->h);
        auto* out = reinterpret_cast<std::uint32_t*>(to->line[y]);
        if (source == built) {
            std::memcpy(out, to->line[y - 1], row_bytes);
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(from->line[source]);
        for (int x = 0; x < to->w; ++x) out[x] = in[columns_[x]];
        built = source;
    }
}
