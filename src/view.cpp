#include "view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "layout.h"

view window_view(int scale) {
    const int w = window_w * scale, h = window_h * scale;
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
    int scale = wanted;
    while (scale > 1 && (window_w * scale > screen_w || window_h * scale > screen_h)) --scale;
    return scale;
}

// The picture exactly fills the window: a plain copy shows it.
bool is_unscaled(const view& v) {
    return v.window_w == window_w && v.window_h == window_h && v.w == window_w && v.h == window_h;
}

int picture_coordinate(int at, int offset, int size, int picture_size) {
    const int inside = std::clamp(at - offset, 0, size - 1);
    return static_cast<int>(static_cast<long long>(inside) * picture_size / size);
}

void picture_scaler::scale(BITMAP* from, BITMAP* to) { scale_rows(from, to, {0, from->h}); }

namespace {

// The first target row whose source row is `source` or below it.
int first_target_row(int source, int to_h, int from_h) {
    return std::min(static_cast<int>((static_cast<long long>(source) * to_h + from_h - 1) / from_h),
                    to_h);
}

}  // namespace

row_band target_rows(row_band source, int picture_size, int size) {
    return {first_target_row(source.first, size, picture_size),
            first_target_row(source.end, size, picture_size)};
}

row_band picture_scaler::scale_rows(BITMAP* from, BITMAP* to, row_band rows) {
    if (static_cast<int>(columns_.size()) != to->w || from_w_ != from->w) {
        columns_.resize(to->w);
        for (int x = 0; x < to->w; ++x) columns_[x] = picture_coordinate(x, 0, to->w, from->w);
        from_w_ = from->w;
    }
    const row_band target = target_rows(rows, from->h, to->h);
    const std::size_t row_bytes = sizeof(std::uint32_t) * to->w;
    int built = -1;  // the source row the previous target row came from
    for (int y = target.first; y < target.end; ++y) {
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
    return target;
}
