#include "view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "allegro_helpers.h"
#include "layout.h"
#include "shell.h"

namespace {

struct fit_case {
    int screen_w, screen_h;
    int x, y, w, h;
};
// Bars beside a wide screen, above and below a tall one, none on a 4:3 one.
const fit_case fit_cases[] = {
    {1920, 1080, 240, 0, 1440, 1080}, {3840, 2160, 480, 0, 2880, 2160},
    {2560, 1440, 320, 0, 1920, 1440}, {1024, 768, 0, 0, 1024, 768},
    {1600, 1200, 0, 0, 1600, 1200},   {1080, 1920, 0, 555, 1080, 810},
    {1366, 768, 171, 0, 1024, 768},   {800, 700, 0, 50, 800, 600},
};

using bitmap = std::unique_ptr<BITMAP, decltype(&destroy_bitmap)>;

bitmap make_bitmap(int w, int h) { return bitmap(create_bitmap(w, h), destroy_bitmap); }

// Every pixel a colour of its own, so a pixel taken from the wrong place shows.
bitmap numbered_picture() {
    bitmap b = make_bitmap(window_w, window_h);
    for (int y = 0; y < window_h; ++y) {
        for (int x = 0; x < window_w; ++x)
            putpixel(b.get(), x, y, makecol32(x & 255, y & 255, (x >> 8) | (y >> 8) << 4));
    }
    return b;
}

// Neighbours far apart in colour, so a blend of the wrong pixels shows.
bitmap scrambled_picture() {
    bitmap b = make_bitmap(window_w, window_h);
    for (int y = 0; y < window_h; ++y) {
        for (int x = 0; x < window_w; ++x) {
            std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^
                              static_cast<std::uint32_t>(y) * 2246822519u;
            h ^= h >> 15;
            putpixel(b.get(), x, y, makecol32(h & 255, h >> 8 & 255, h >> 16 & 255));
        }
    }
    return b;
}

// FNV-1a over the pixels' values, byte by byte from red to blue, whatever the byte order.
std::uint32_t fnv(const image& picture) {
    std::uint32_t hash = 2166136261u;
    for (const std::uint32_t p : picture.px) {
        for (int shift : {16, 8, 0}) hash = (hash ^ (p >> shift & 255)) * 16777619u;
    }
    return hash;
}

// The source pixel a target pixel must show, worked out from the sizes alone.
int nearest(int at, int target_size, int source_size) {
    return static_cast<int>(static_cast<long long>(at) * source_size / target_size);
}

}  // namespace

TEST(view, full_screen_is_the_largest_picture_that_fits_with_its_proportions_centred) {
    for (const fit_case& c : fit_cases) {
        const view v = fullscreen_view(c.screen_w, c.screen_h);
        SCOPED_TRACE(std::to_string(c.screen_w) + " x " + std::to_string(c.screen_h));
        EXPECT_EQ(v.window_w, c.screen_w);
        EXPECT_EQ(v.window_h, c.screen_h);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.w, c.w);
        EXPECT_EQ(v.h, c.h);
        EXPECT_TRUE(v.fullscreen);
    }
}

TEST(view, a_window_scale_shrinks_to_the_largest_that_fits_the_screen) {
    const struct {
        int wanted, screen_w, screen_h, scale;
    } cases[] = {{100, 1024, 768, 100},  {200, 1024, 768, 128},  {200, 1920, 1080, 180},
                 {400, 1920, 1080, 180}, {150, 1920, 1080, 150}, {200, 1600, 1200, 200},
                 {400, 2560, 1440, 240}, {400, 3840, 2160, 360}, {300, 3840, 2160, 300},
                 {400, 3200, 2400, 400}, {100, 640, 480, 100},   {200, 1366, 768, 128}};
    for (const auto& c : cases) {
        EXPECT_EQ(fitting_scale(c.wanted, c.screen_w, c.screen_h), c.scale)
            << c.wanted << " on " << c.screen_w << " x " << c.screen_h;
    }
    const view v = window_view(300);
    EXPECT_EQ(v.window_w, 2400);
    EXPECT_EQ(v.window_h, 1800);
    EXPECT_EQ(v.w, 2400);
    EXPECT_FALSE(v.fullscreen);
    EXPECT_TRUE(is_unscaled(window_view(100)));
    EXPECT_TRUE(is_unscaled(fullscreen_view(800, 600)));
    EXPECT_FALSE(is_unscaled(v));
    EXPECT_FALSE(is_unscaled(fullscreen_view(800, 700))) << "unscaled but below a bar";
}

TEST(view, a_scale_of_hundredths_gives_a_window_of_whole_pixels_exactly_four_by_three) {
    for (int scale = min_window_scale; scale <= max_window_scale; ++scale) {
        const view v = window_view(scale);
        ASSERT_EQ(v.window_w * 3, v.window_h * 4) << scale;
        ASSERT_EQ(v.window_w * whole_scale, window_w * scale) << scale;
    }
    EXPECT_EQ(window_view(150).window_w, 1200);
    EXPECT_EQ(window_view(150).window_h, 900);
    EXPECT_EQ(window_view(125).window_h, 750);
}

TEST(view, a_scale_reads_from_1_to_4_with_up_to_two_decimals_and_writes_back_the_same) {
    const struct {
        const char* text;
        int scale;  // 0: refused
        const char* written;
    } cases[] = {
        {"1", 100, "1"},       {"4", 400, "4"},       {"1.5", 150, "1.5"}, {"1.50", 150, "1.5"},
        {"1.25", 125, "1.25"}, {"1.05", 105, "1.05"}, {"4.00", 400, "4"},  {"3.99", 399, "3.99"},
        {"1.00", 100, "1"},    {"0.99", 0, ""},       {"0.9", 0, ""},      {"4.01", 0, ""},
        {"4.1", 0, ""},        {"5", 0, ""},          {"0", 0, ""},        {"x", 0, ""},
        {"", 0, ""},           {"1.", 0, ""},         {".5", 0, ""},       {"1.255", 0, ""},
        {"2x", 0, ""},         {"-1", 0, ""},         {" 2", 0, ""},       {"1,5", 0, ""},
        {"12", 0, ""},         {"1.5x", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const std::optional<int> scale = read_scale(c.text);
        EXPECT_EQ(scale.value_or(0), c.scale);
        if (scale) {
            EXPECT_EQ(scale_text(*scale), c.written);
        }
    }
}

TEST(view, the_pointer_maps_to_the_picture_pixel_drawn_under_it) {
    // Unscaled, every column is itself.
    for (int at = 0; at < window_w; ++at)
        ASSERT_EQ(picture_coordinate(at, 0, window_w, window_w), at);
    // Columns of a 1920 x 1080 full screen (bars 240 wide), rows of it, rows of a 2x window.
    const struct {
        int at, offset, size, picture_size, picture;
    } cases[] = {
        {240, 240, 1440, window_w, 0},    {239, 240, 1440, window_w, 0},
        {0, 240, 1440, window_w, 0},      {1679, 240, 1440, window_w, 799},
        {1680, 240, 1440, window_w, 799}, {1919, 240, 1440, window_w, 799},
        {781, 240, 1440, window_w, 300},  {782, 240, 1440, window_w, 301},
        {1079, 0, 1080, window_h, 599},   {181, 0, 1080, window_h, 100},
        {180, 0, 1080, window_h, 100},    {179, 0, 1080, window_h, 99},
        {599, 0, 1200, window_h, 299},    {600, 0, 1200, window_h, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture_coordinate(c.at, c.offset, c.size, c.picture_size), c.picture) << c.at;
    }
}

// Whole scales, smaller pictures, and scales where a blend would leave some picture pixel
// without a window pixel of its own.
TEST(view, where_no_blend_fits_the_scaler_shows_each_pixel_from_its_nearest) {
    const bitmap picture = numbered_picture();
    const image source = pixels(picture.get());
    const struct {
        int w, h;
    } sizes[] = {{1600, 1200}, {2400, 1800}, {800, 600},  {640, 480},
                 {960, 720},   {1280, 960},  {1024, 768}, {880, 660}};
    picture_scaler scaler;
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        bitmap target = make_bitmap(s.w, s.h);
        scaler.scale(picture.get(), target.get());
        const image shown = pixels(target.get());
        int wrong = 0;
        for (int y = 0; y < s.h; ++y) {
            for (int x = 0; x < s.w; ++x)
                wrong += shown.at(x, y) !=
                         source.at(nearest(x, s.w, window_w), nearest(y, s.h, window_h));
        }
        EXPECT_EQ(wrong, 0);
    }
}

// How much of source pixel `first` (and of the next) target pixel `at` covers, from the sizes.
std::pair<double, double> covered(int at, int size, int source_size, int first) {
    const double start = double(at) * source_size / size, end = double(at + 1) * source_size / size;
    const double edge = first + 1;
    return {std::min(end, edge) - start, std::max(0.0, end - edge)};
}

// Between whole scales each window pixel shows the picture's pixels by the area it covers of
// them: the one it lies in unchanged, the two it spans blended by their shares, to within the
// rounding to 256ths across and then down. The pointer's pixel is the one it starts in.
TEST(view, between_whole_scales_each_pixel_is_the_average_of_the_area_it_covers) {
    const bitmap picture = scrambled_picture();
    const image source = pixels(picture.get());
    const struct { int w, h; } sizes[] = {{1200, 900}, {1440, 1080}, {2880, 2160}, {1920, 1440}};
    picture_scaler scaler;
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        bitmap target = make_bitmap(s.w, s.h);
        scaler.scale(picture.get(), target.get());
        const image shown = pixels(target.get());
        int unchanged_wrong = 0, unchanged = 0;
        double worst = 0;
        for (int y = 0; y < s.h; ++y) {
            const int row = picture_coordinate(y, 0, s.h, window_h);
            const auto [up, down] = covered(y, s.h, window_h, row);
            for (int x = 0; x < s.w; ++x) {
                const int column = picture_coordinate(x, 0, s.w, window_w);
                const auto [left, right] = covered(x, s.w, window_w, column);
                const std::uint32_t got = shown.at(x, y);
                if (right == 0 && down == 0) {
                    ++unchanged;
                    unchanged_wrong += got != source.at(column, row);
                    continue;
                }
                const auto at = [&](int dx, int dy) {
                    return source.at(std::min(column + dx, window_w - 1),
                                     std::min(row + dy, window_h - 1));
                };
                for (int shift : {0, 8, 16}) {
                    const auto c = [&](int dx, int dy) {
                        return double(at(dx, dy) >> shift & 255);
                    };
                    const double expected = (c(0, 0) * left * up + c(1, 0) * right * up +
                                             c(0, 1) * left * down + c(1, 1) * right * down) /
                                            ((left + right) * (up + down));
                    worst = std::max(worst, std::abs(double(got >> shift & 255) - expected));
                }
            }
        }
        EXPECT_EQ(unchanged_wrong, 0);
        EXPECT_GT(unchanged, 0);
        EXPECT_LE(worst, 2.0) << "two roundings, across and down, of at most 1 each";
    }
}

// The filtered picture is integer arithmetic: these bytes on every architecture and compiler.
TEST(view, the_scaled_picture_is_the_same_bytes_everywhere) {
    const bitmap picture = scrambled_picture();
    const struct {
        int w, h;
        std::uint32_t hash;
    } cases[] = {{1200, 900, 1095447240u}, {1440, 1080, 1276080290u}, {1600, 1200, 2174997717u}};
    picture_scaler scaler;
    for (const auto& c : cases) {
        bitmap target = make_bitmap(c.w, c.h);
        scaler.scale(picture.get(), target.get());
        EXPECT_EQ(fnv(pixels(target.get())), c.hash) << c.w << " x " << c.h;
    }
}

// A band of source rows scales exactly the target rows that show it, wholly or blended with a
// row beside it, as a whole scale draws them, and leaves the rest.
TEST(view, the_scaler_redraws_only_the_target_rows_of_the_changed_source_rows) {
    const bitmap picture = scrambled_picture();
    const struct {
        int w, h;
        row_band rows, target;
    } cases[] = {
        {1440, 1080, {0, 1}, {0, 2}},         {1440, 1080, {1, 2}, {1, 4}},
        {1440, 1080, {100, 161}, {180, 290}}, {1440, 1080, {599, 600}, {1078, 1080}},
        {1440, 1080, {0, 600}, {0, 1080}},    {1440, 1080, {300, 300}, {540, 540}},
        {2880, 2160, {5, 6}, {18, 22}},       {1600, 1200, {299, 300}, {598, 600}},
    };
    picture_scaler scaler;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", rows " +
                     std::to_string(c.rows.first) + " to " + std::to_string(c.rows.end));
        bitmap target = make_bitmap(c.w, c.h);
        clear_to_color(target.get(), makecol32(1, 2, 3));
        const row_band drawn = scaler.scale_rows(picture.get(), target.get(), c.rows);
        EXPECT_EQ(drawn.first, c.target.first);
        EXPECT_EQ(drawn.end, c.target.end);
        bitmap whole = make_bitmap(c.w, c.h);
        picture_scaler().scale(picture.get(), whole.get());
        const image shown = pixels(target.get()), expected_inside = pixels(whole.get());
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            const bool inside = y >= c.target.first && y < c.target.end;
            for (int x = 0; x < c.w; ++x) {
                const std::uint32_t expected = inside ? expected_inside.at(x, y) : 0x010203u;
                wrong += shown.at(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// At 2x every picture pixel is a whole 2 x 2 block, nothing blended.
TEST(view, at_twice_the_size_each_pixel_is_a_two_by_two_block) {
    const bitmap picture = numbered_picture();
    bitmap target = make_bitmap(2 * window_w, 2 * window_h);
    picture_scaler().scale(picture.get(), target.get());
    const image source = pixels(picture.get()), shown = pixels(target.get());
    int wrong = 0;
    for (int y = 0; y < window_h; ++y) {
        for (int x = 0; x < window_w; ++x) {
            const std::uint32_t p = source.at(x, y);
            wrong += shown.at(2 * x, 2 * y) != p || shown.at(2 * x + 1, 2 * y) != p ||
                     shown.at(2 * x, 2 * y + 1) != p || shown.at(2 * x + 1, 2 * y + 1) != p;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(view, in_the_unscaled_window_the_pointer_is_exactly_the_librarys) {
    for (const auto& [x, y] : {std::pair{0, 0}, {385, 115}, {799, 599}, {123, 456}}) {
        ASSERT_TRUE(move_pointer(x, y));
        EXPECT_EQ(pointer_x(), mouse_x);
        EXPECT_EQ(pointer_y(), mouse_y);
        EXPECT_EQ(pointer_x(), x);
    }
}
