/*
 * Checks the arithmetic that places a 4:3 picture in a window or on a full screen, using sizes and
 * expected results alone; no window is opened and no pixel is drawn. A view holds the window's
 * size and the picture's rectangle inside it, and the tests build one from a screen size, a window
 * size or a scale in hundredths. The remaining tests cover the choice of a scale that fits, its
 * text form, and the way back from a window position to a picture pixel. The tests share only
 * constant tables, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/views.h"
#include "layout.h"

namespace {

// One size to fit into and the picture rectangle expected for it. The tables fill it by position,
// so the order of the fields matters.
struct fit_case {
    int screen_w, screen_h;
    // The picture's corner and size: on 1366 x 768 the height limits, so w is 768 * 4 / 3 = 1024
    // and x is (1366 - 1024) / 2 = 171.
    int x, y, w, h;
};
// Bars beside a wide screen, above and below a tall one, none on a 4:3 one.
const fit_case fit_cases[] = {
    {1920, 1080, 240, 0, 1440, 1080}, {3840, 2160, 480, 0, 2880, 2160},
    {2560, 1440, 320, 0, 1920, 1440}, {1024, 768, 0, 0, 1024, 768},
    {1600, 1200, 0, 0, 1600, 1200},   {1080, 1920, 0, 555, 1080, 810},
    {1366, 768, 171, 0, 1024, 768},   {picture_w, picture_h + 100, 0, 50, picture_w, picture_h},
};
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

TEST(view, a_window_of_any_size_shows_the_largest_picture_that_fits_centred_between_bars) {
    // The full screen's cases on a window, and the sizes a dragged edge or a maximise gives:
    // odd sizes, a bar's odd pixel on its far side, a window smaller than the picture.
    const fit_case window_cases[] = {
        {1024, 700, 45, 0, 933, 700},
        {1280, 971, 0, 5, 1280, 960},
        {801, 600, 0, 0, 801, 600},
        {800, 601, 0, 0, 800, 600},
        {1017, 598, 110, 0, 797, 598},
        {1024, 737, 21, 0, 982, 737},
        {400, 900, 0, 300, 400, 300},
        {81, 60, 0, 0, 81, 60},
        {picture_w, picture_h, 0, 0, picture_w, picture_h},
    };
    // Run on both tables, so a window must give the same rectangle as a full screen of its size
    // and differ only in the fullscreen flag.
    const auto check = [](const fit_case& c) {
        const view v = fitted_view(c.screen_w, c.screen_h);
        SCOPED_TRACE(std::to_string(c.screen_w) + " x " + std::to_string(c.screen_h));
        EXPECT_EQ(v.window_w, c.screen_w);
        EXPECT_EQ(v.window_h, c.screen_h);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.w, c.w);
        EXPECT_EQ(v.h, c.h);
        EXPECT_FALSE(v.fullscreen);
        // Within a pixel of 4:3 either way.
        EXPECT_LE(v.w * picture_h - v.h * picture_w, picture_h);
        // Products avoid a division that would hide the rounding: 801 x 600 gives 600, just at the
        // upper limit, and 982 x 737 gives -400.
        EXPECT_GE(v.w * picture_h - v.h * picture_w, -picture_w);
    };
    for (const fit_case& c : fit_cases) check(c);
    for (const fit_case& c : window_cases) check(c);
    // A 4:3 window is the scaled window of the same size; only 800 x 600 is a plain copy.
    for (int scale : {min_fitted_scale, 100, 125, 180, max_window_scale}) {
        // The window's size is fed back in, so the two ways of making a view must agree where no
        // bars are needed.
        const view scaled = window_view(scale),
                   fitted = fitted_view(scaled.window_w, scaled.window_h);
        EXPECT_EQ(fitted.x, 0) << scale;
        EXPECT_EQ(fitted.y, 0) << scale;
        EXPECT_EQ(fitted.w, scaled.w) << scale;
        EXPECT_EQ(fitted.h, scaled.h) << scale;
        EXPECT_EQ(is_unscaled(fitted), scale == whole_scale) << scale;
    }
    EXPECT_FALSE(is_unscaled(fitted_view(801, 600))) << "unscaled but beside a bar";
}

TEST(view, a_window_scale_shrinks_to_the_largest_that_fits_the_screen) {
    const struct {
        // The tighter side decides, rounded down: 1366 x 704 allows 170 across but 704 * 100 / 600
        // = 117 down. A wanted scale that fits is kept and not enlarged, and the last case stops
        // at min_fitted_scale.
        int wanted, screen_w, screen_h, scale;
    } cases[] = {{100, 1024, 768, 100},
                 {200, 1024, 768, 128},
                 {200, 1920, 1080, 180},
                 {400, 1920, 1080, 180},
                 {150, 1920, 1080, 150},
                 {200, 1600, 1200, 200},
                 {400, 2560, 1440, 240},
                 {400, 3840, 2160, 360},
                 {300, 3840, 2160, 300},
                 {400, 3200, 2400, 400},
                 {200, 1366, 768, 128},
                 {150, 1366, 704, 117},
                 {150, 1280, 656, 109},
                 {100, 960, 516, 86},
                 {100, 640, 480, 80},
                 {200, 944, 485, 80},
                 {100, 40, 30, min_fitted_scale}};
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
    // The picture is 800 x 600 here too, but it starts at y = 50, so matching the picture's size
    // is not enough to count as unscaled.
    EXPECT_FALSE(is_unscaled(fullscreen_view(800, 700))) << "unscaled but below a bar";
}

TEST(view, a_scale_of_hundredths_gives_a_window_of_whole_pixels_exactly_four_by_three) {
    for (int scale = min_fitted_scale; scale <= max_window_scale; ++scale) {
        // Each hundredth adds 8 x 6 pixels, which is why no scale needs rounding.
        const view v = window_view(scale);
        ASSERT_EQ(v.window_w * 3, v.window_h * 4) << scale;
        ASSERT_EQ(v.window_w * whole_scale, picture_w * scale) << scale;
    }
    // Literal sizes, since the loop's checks would follow a change of picture_w or whole_scale
    // without failing.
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
        // Zero can stand for a refusal because the smallest scale accepted is 100.
        EXPECT_EQ(scale.value_or(0), c.scale);
        // A refused text has no scale to write back, and reading the empty optional would be
        // undefined.
        if (scale) {
            EXPECT_EQ(scale_text(*scale), c.written);
        }
    }
}

TEST(view, the_pointer_maps_to_the_picture_pixel_drawn_under_it) {
    // Unscaled, every column is itself.
    for (int at = 0; at < picture_w; ++at)
        ASSERT_EQ(picture_coordinate(at, 0, picture_w, picture_w), at);
    // Columns of a 1920 x 1080 full screen (bars 240 wide), rows of it, rows of a 2x window.
    const struct {
        // The offset is the bar's width and the size is the picture's on screen. Positions round
        // down: (781 - 240) * 800 / 1440 is 300.6, giving 300, and 782 gives 301. Positions on a
        // bar take the nearest edge pixel, 0 or 799.
        int at, offset, size, picture_size, picture;
    } cases[] = {
        {240, 240, 1440, picture_w, 0},    {239, 240, 1440, picture_w, 0},
        {0, 240, 1440, picture_w, 0},      {1679, 240, 1440, picture_w, 799},
        {1680, 240, 1440, picture_w, 799}, {1919, 240, 1440, picture_w, 799},
        {781, 240, 1440, picture_w, 300},  {782, 240, 1440, picture_w, 301},
        {1079, 0, 1080, picture_h, 599},   {181, 0, 1080, picture_h, 100},
        {180, 0, 1080, picture_h, 100},    {179, 0, 1080, picture_h, 99},
        {599, 0, 1200, picture_h, 299},    {600, 0, 1200, picture_h, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture_coordinate(c.at, c.offset, c.size, c.picture_size), c.picture) << c.at;
    }
}
