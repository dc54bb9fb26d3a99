#include "view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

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
    } cases[] = {{1, 1024, 768, 1},  {2, 1024, 768, 1},  {2, 1920, 1080, 1}, {2, 1600, 1200, 2},
                 {4, 3840, 2160, 3}, {3, 3840, 2160, 3}, {4, 3200, 2400, 4}, {1, 640, 480, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(fitting_scale(c.wanted, c.screen_w, c.screen_h), c.scale)
            << c.wanted << " on " << c.screen_w << " x " << c.screen_h;
    }
    const view v = window_view(3);
    EXPECT_EQ(v.window_w, 2400);
    EXPECT_EQ(v.window_h, 1800);
    EXPECT_EQ(v.w, 2400);
    EXPECT_FALSE(v.fullscreen);
    EXPECT_TRUE(is_unscaled(window_view(1)));
    EXPECT_TRUE(is_unscaled(fullscreen_view(800, 600)));
    EXPECT_FALSE(is_unscaled(v));
    EXPECT_FALSE(is_unscaled(fullscreen_view(800, 700))) << "unscaled but below a bar";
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

TEST(view, the_scaler_shows_every_target_pixel_from_its_nearest_source_pixel) {
    const bitmap picture = numbered_picture();
    const image source = pixels(picture.get());
    const struct { int w, h; } sizes[] = {{1600, 1200}, {1440, 1080}, {2880, 2160}, {800, 600}};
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

// A band of source rows scales exactly the target rows drawn from it, and leaves the rest.
TEST(view, the_scaler_redraws_only_the_target_rows_of_the_changed_source_rows) {
    const bitmap picture = numbered_picture();
    const image source = pixels(picture.get());
    const struct {
        int w, h;
        row_band rows, target;
    } cases[] = {
        {1440, 1080, {0, 1}, {0, 2}},         {1440, 1080, {1, 2}, {2, 4}},
        {1440, 1080, {100, 161}, {180, 290}}, {1440, 1080, {599, 600}, {1079, 1080}},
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
        const image shown = pixels(target.get());
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            const bool inside = y >= c.target.first && y < c.target.end;
            for (int x = 0; x < c.w; ++x) {
                const std::uint32_t expected =
                    inside ? source.at(nearest(x, c.w, window_w), nearest(y, c.h, window_h))
                           : 0x010203u;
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
