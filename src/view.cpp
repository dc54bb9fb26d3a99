#include "view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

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

std::vector<pixel_share> area_shares(int size, int source_size) {
    std::vector<pixel_share> shares(size);
    for (int t = 0; t < size; ++t) {
        // In units of 1 / size of a source pixel: the target pixel spans [start, end).
        const long long start = 1LL * t * source_size, end = start + source_size;
        const int first = static_cast<int>(start / size);
        const long long edge = 1LL * (first + 1) * size;
        if (size < source_size || end <= edge) {
            shares[t] = {first, whole_share};
            continue;
        }
        const long long covered = edge - start;  // of `first`, out of source_size
        const long long weight = (covered * whole_share + source_size / 2) / source_size;
        shares[t] = {first, static_cast<int>(std::clamp(weight, 1LL, whole_share - 1LL))};
    }
    // A source pixel that no target pixel shows whole would be seen only in blends: then each
    // target pixel shows its nearest instead.
    std::vector<bool> shown_whole(source_size, false);
    for (const pixel_share& s : shares) {
        if (s.weight == whole_share) shown_whole[s.first] = true;
    }
    if (std::find(shown_whole.begin(), shown_whole.end(), false) == shown_whole.end())
        return shares;
    for (pixel_share& s : shares) s.weight = whole_share;
    return shares;
}

namespace {

// `weight` 256ths of a and the rest of b, per byte, rounded to the nearest: two bytes share a
// multiplication, their lanes 16 bits apart.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t rest = whole_share - weight;
    const auto lanes = [&](std::uint32_t x, std::uint32_t y) {
        return ((x * weight + y * rest + 0x800080) >> 8) & 0xff00ff;
    };
    return lanes(a & 0xff00ff, b & 0xff00ff) | lanes(a >> 8 & 0xff00ff, b >> 8 & 0xff00ff) << 8;
}

std::uint32_t* row_of(BITMAP* b, int y) { return reinterpret_cast<std::uint32_t*>(b->line[y]); }

const std::uint32_t* source_row(BITMAP* b, int y) {
    return reinterpret_cast<const std::uint32_t*>(b->line[y]);
}

// The same blend as blend(), a byte at a time: each byte is one channel whatever the byte order.
// Sixteen bytes go at once in 16-bit lanes (the compiler's vector extension, plain integer
// lanes on every machine); 255 * 256 + 128 still fits a lane.
using byte_lanes = std::uint8_t __attribute__((vector_size(16)));
using wide_lanes = std::uint16_t __attribute__((vector_size(32)));

void blend_rows(const std::uint32_t* a, const std::uint32_t* b, int weight, std::uint32_t* out,
                int w) {
    const auto* upper = reinterpret_cast<const std::uint8_t*>(a);
    const auto* lower = reinterpret_cast<const std::uint8_t*>(b);
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    const auto up = static_cast<std::uint16_t>(weight);
    const auto down = static_cast<std::uint16_t>(whole_share - weight);
    const int bytes = 4 * w, blocks_end = bytes - bytes % 16;
    for (int n = 0; n < blocks_end; n += 16) {
        byte_lanes u, l;
        std::memcpy(&u, upper + n, 16);
        std::memcpy(&l, lower + n, 16);
        const wide_lanes mixed = (__builtin_convertvector(u, wide_lanes) * up +
                                  __builtin_convertvector(l, wide_lanes) * down + 128) >>
                                 8;
        const byte_lanes result = __builtin_convertvector(mixed, byte_lanes);
        std::memcpy(to + n, &result, 16);
    }
    for (int n = blocks_end; n < bytes; ++n)
        to[n] = static_cast<std::uint8_t>((upper[n] * up + lower[n] * down + 128) >> 8);
}

}  // namespace

across quickest_across() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("ssse3") ? across::in_blocks : across::by_pixel;
#elif defined(__aarch64__)
    return across::in_blocks;
#else
    return across::by_pixel;
#endif
}

namespace {

// Only called where quickest_across found the shuffle. The processor's own byte shuffle, as
// GCC's and clang's vector extensions differ there; every pick is below 16, where the two agree.
#if defined(__x86_64__) || defined(__i386__)
#define BYTE_SHUFFLES __attribute__((target("ssse3")))
BYTE_SHUFFLES byte_lanes shuffle_bytes(byte_lanes bytes, byte_lanes pick) {
    return reinterpret_cast<byte_lanes>(
        _mm_shuffle_epi8(reinterpret_cast<__m128i>(bytes), reinterpret_cast<__m128i>(pick)));
}
#elif defined(__aarch64__)
#define BYTE_SHUFFLES
byte_lanes shuffle_bytes(byte_lanes bytes, byte_lanes pick) {
    return reinterpret_cast<byte_lanes>(
        vqtbl1q_u8(reinterpret_cast<uint8x16_t>(bytes), reinterpret_cast<uint8x16_t>(pick)));
}
#else
#define BYTE_SHUFFLES
// Never called here: quickest_across scales by pixel.
byte_lanes shuffle_bytes(byte_lanes bytes, byte_lanes pick) {
    byte_lanes out{};
    for (int n = 0; n < 16; ++n) out[n] = bytes[pick[n] & 15];
    return out;
}
#endif

// Each block's four source pixels and the four after the first of them, shuffled into the
// block's 16 bytes, then blended by its weights as blend_rows does.
template <typename block>
BYTE_SHUFFLES void scale_in_blocks(const block* blocks, std::size_t count, const std::uint32_t* in,
                                   std::uint32_t* out) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(in);
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    for (std::size_t n = 0; n < count; ++n, to += 16) {
        const block& b = blocks[n];
        byte_lanes these, next, pick;
        wide_lanes weight;
        std::memcpy(&these, source + 4 * b.first, 16);
        std::memcpy(&next, source + 4 * b.first + 4, 16);
        std::memcpy(&pick, b.pick, 16);
        std::memcpy(&weight, b.weight, 32);
        const wide_lanes mixed =
            (__builtin_convertvector(shuffle_bytes(these, pick), wide_lanes) * weight +
             __builtin_convertvector(shuffle_bytes(next, pick), wide_lanes) *
                 (whole_share - weight) +
             128) >>
            8;
        const byte_lanes result = __builtin_convertvector(mixed, byte_lanes);
        std::memcpy(to, &result, 16);
    }
}

}  // namespace

void picture_scaler::plan_columns(int w, int source_w) {
    columns_ = area_shares(w, source_w);
    blocks_.clear();
    runs_.clear();
    from_w_ = source_w;
    to_w_ = w;
    for (auto& spare : spare_) spare.resize(w);
    if (way_ == across::in_blocks && w >= source_w) {
        // From the source's width up four target pixels span four source pixels at most; a block
        // reads one more, so the last few pixels go one at a time.
        for (int x = 0; x + 4 <= w && columns_[x].first + 5 <= source_w; x += 4) {
            block b;
            b.first = columns_[x].first;
            for (int byte = 0; byte < 16; ++byte) {
                const pixel_share& s = columns_[x + byte / 4];
                b.pick[byte] = static_cast<std::uint8_t>(4 * (s.first - b.first) + byte % 4);
                b.weight[byte] = static_cast<std::uint16_t>(s.weight);
            }
            blocks_.push_back(b);
        }
        return;
    }
    if (w < source_w) return;
    runs_.assign(source_w, run{});
    for (const pixel_share& s : columns_) {
        if (s.weight == whole_share) {
            ++runs_[s.first].copies;
        } else {
            runs_[s.first].weight = s.weight;
        }
    }
}

void picture_scaler::scale_across(const std::uint32_t* in, std::uint32_t* out) const {
    if (!runs_.empty()) {
        for (int x = 0; x < from_w_; ++x) {
            const std::uint32_t p = in[x];
            for (int n = runs_[x].copies; n > 0; --n) *out++ = p;
            if (runs_[x].weight)
                *out++ = blend(p, in[x + 1], static_cast<std::uint32_t>(runs_[x].weight));
        }
        return;
    }
    // Never entered without blocks: the processor may not have the shuffle then.
    if (!blocks_.empty()) scale_in_blocks(blocks_.data(), blocks_.size(), in, out);
    for (int x = 4 * static_cast<int>(blocks_.size()); x < to_w_; ++x) {
        const pixel_share& s = columns_[x];
        out[x] = s.weight == whole_share
                     ? in[s.first]
                     : blend(in[s.first], in[s.first + 1], static_cast<std::uint32_t>(s.weight));
    }
}

void picture_scaler::scale(BITMAP* from, BITMAP* to) { scale_rows(from, to, {0, from->h}); }

namespace {

// The last source row a target row shows.
int last_source_row(const pixel_share& r) {
    return r.weight == whole_share ? r.first : r.first + 1;
}

}  // namespace

row_band picture_scaler::scale_rows(BITMAP* from, BITMAP* to, row_band rows) {
    if (to_w_ != to->w || from_w_ != from->w) plan_columns(to->w, from->w);
    if (static_cast<int>(rows_.size()) != to->h || from_h_ != from->h) {
        rows_ = area_shares(to->h, from->h);
        from_h_ = from->h;
    }
    // The target rows are in the source rows' order: from the first that shows a row of the band
    // to the first that starts below it; for no rows, none where the band would start.
    row_band target;
    if (rows.first >= rows.end) {
        while (target.first < to->h && rows_[target.first].first < rows.first) ++target.first;
        return {target.first, target.first};
    }
    while (target.first < to->h && last_source_row(rows_[target.first]) < rows.first)
        ++target.first;
    target.end = target.first;
    while (target.end < to->h && rows_[target.end].first < rows.end) ++target.end;
    const std::size_t row_bytes = sizeof(std::uint32_t) * to->w;
    // The source row last scaled across, and where its scaled pixels are.
    int scaled = -1;
    const std::uint32_t* scaled_at = nullptr;
    for (int y = target.first; y < target.end; ++y) {
        const pixel_share r = rows_[y];
        std::uint32_t* out = row_of(to, y);
        if (r.weight == whole_share) {
            if (r.first != scaled) {
                scale_across(source_row(from, r.first), out);
            } else if (scaled_at != out) {
                std::memcpy(out, scaled_at, row_bytes);
            }
            scaled = r.first;
            scaled_at = out;
            continue;
        }
        // The upper source row may be scaled already. The lower goes straight to the next target
        // row where that one shows it whole, else where the upper is not.
        const std::uint32_t* upper = scaled_at;
        if (r.first != scaled) {
            scale_across(source_row(from, r.first), spare_[0].data());
            upper = spare_[0].data();
        }
        std::uint32_t* lower = upper == spare_[0].data() ? spare_[1].data() : spare_[0].data();
        if (y + 1 < target.end && rows_[y + 1].first == r.first + 1 &&
            rows_[y + 1].weight == whole_share)
            lower = row_of(to, y + 1);
        scale_across(source_row(from, r.first + 1), lower);
        blend_rows(upper, lower, r.weight, out, to->w);
        scaled = r.first + 1;
        scaled_at = lower;
    }
    return target;
}
