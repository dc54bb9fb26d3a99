// The nearest-neighbour scaler on pictures whose every pixel is known, read back pixel by pixel,
// and the pointer in the unscaled window.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "allegro_helpers.h"
#include "layout.h"
#include "shell.h"
#include "view.h"

namespace {

using bitmap = std::unique_ptr<BITMAP, decltype(&destroy_bitmap)>;

bitmap make_bitmap(int w, int h) { return bitmap(create_bitmap_ex(32, w, h), destroy_bitmap); }

// A picture drawn from rows of letters, one colour a letter; read back the same way.
bitmap from_letters(const std::vector<std::string>& rows) {
    bitmap b = make_bitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b->h; ++y) {
        for (int x = 0; x < b->w; ++x) putpixel(b.get(), x, y, makecol32(rows[y][x], 0, 0));
    }
    return b;
}

std::vector<std::string> letters(BITMAP* b) {
    std::vector<std::string> rows(b->h, std::string(b->w, ' '));
    for (int y = 0; y < b->h; ++y) {
        for (int x = 0; x < b->w; ++x) rows[y][x] = static_cast<char>(getr32(getpixel(b, x, y)));
    }
    return rows;
}

std::vector<std::string> scaled(const std::vector<std::string>& rows, int w, int h) {
    const bitmap from = from_letters(rows);
    bitmap to = make_bitmap(w, h);
    picture_scaler().scale(from.get(), to.get());
    return letters(to.get());
}

// Every pixel a colour of its own, so a pixel taken from the wrong place shows.
bitmap numbered_picture() {
    bitmap b = make_bitmap(window_w, window_h);
    for (int y = 0; y < window_h; ++y) {
        for (int x = 0; x < window_w; ++x)
            putpixel(b.get(), x, y, makecol32(x & 255, y & 255, (x >> 8) | (y >> 8) << 4));
    }
    return b;
}

// The lengths of the runs of equal pixels along a row (or, with down, a column) of a scaled
// picture, and how many different pixels the runs hold.
std::vector<int> runs(const image& shown, bool down) {
    std::vector<int> lengths;
    const int n = down ? shown.h : shown.w;
    for (int at = 0; at < n; ++at) {
        const std::uint32_t p = down ? shown.at(0, at) : shown.at(at, 0);
        const bool same = at > 0 && p == (down ? shown.at(0, at - 1) : shown.at(at - 1, 0));
        if (same) {
            ++lengths.back();
        } else {
            lengths.push_back(1);
        }
    }
    return lengths;
}

}  // namespace

// Written out by hand: 5 x 3 to 9 x 5 (1.8 and 1.67 times) and to 2.5 times, 3 x 2 to 5 x 4
// and shrunk to 2 x 1.
TEST(view, small_pictures_scale_to_the_pixels_worked_out_by_hand) {
    const std::vector<std::string> five_by_three = {"abcde", "fghij", "klmno"};
    EXPECT_EQ(scaled(five_by_three, 9, 5),
              (std::vector<std::string>{"aabbccdde", "aabbccdde", "ffgghhiij", "ffgghhiij",
                                        "kkllmmnno"}));
    EXPECT_EQ(scaled({"abc", "def"}, 5, 4),
              (std::vector<std::string>{"aabbc", "aabbc", "ddeef", "ddeef"}));
    EXPECT_EQ(scaled({"ab", "cd"}, 5, 2), (std::vector<std::string>{"aaabb", "cccdd"}));
    EXPECT_EQ(scaled(five_by_three, 5, 3), five_by_three);
    EXPECT_EQ(scaled({"abcd", "efgh"}, 2, 1), (std::vector<std::string>{"ac"}));
}

// On the game's own sizes: every picture pixel shows, in order, each as a run of whole target
// pixels as long as the scale allows (1 or 2 at 1.8 times, 3 or 4 at 3.6), from the picture's
// first pixel to its last.
TEST(view, the_game_picture_scaled_shows_every_pixel_once_in_order_in_even_runs) {
    const bitmap picture = numbered_picture();
    const image source = pixels(picture.get());
    const struct {
        int w, h, shortest, longest;
    } cases[] = {{1440, 1080, 1, 2}, {2880, 2160, 3, 4}, {1600, 1200, 2, 2}, {800, 600, 1, 1}};
    picture_scaler scaler;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        bitmap target = make_bitmap(c.w, c.h);
        scaler.scale(picture.get(), target.get());
        const image shown = pixels(target.get());
        EXPECT_EQ(shown.at(0, 0), source.at(0, 0));
        EXPECT_EQ(shown.at(c.w - 1, c.h - 1), source.at(window_w - 1, window_h - 1));
        for (bool down : {false, true}) {
            const std::vector<int> lengths = runs(shown, down);
            EXPECT_EQ(lengths.size(), static_cast<std::size_t>(down ? window_h : window_w));
            for (int length : lengths) {
                EXPECT_GE(length, c.shortest);
                EXPECT_LE(length, c.longest);
            }
        }
        // The runs hold the picture's pixels in order: the first row and column show its first.
        int wrong = 0, run = 0;
        for (int x = 0; x < c.w; ++x) {
            run += x > 0 && shown.at(x, 0) != shown.at(x - 1, 0);
            wrong += shown.at(x, 0) != source.at(run, 0);
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A band of source rows scales exactly the target rows drawn from it, as the whole picture
// scaled shows them, and leaves the rest.
TEST(view, the_scaler_redraws_only_the_target_rows_of_the_changed_source_rows) {
    const bitmap picture = numbered_picture();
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
        bitmap whole = make_bitmap(c.w, c.h);
        scaler.scale(picture.get(), whole.get());
        const image all_rows = pixels(whole.get());
        bitmap target = make_bitmap(c.w, c.h);
        clear_to_color(target.get(), makecol32(1, 2, 3));
        const row_band drawn = scaler.scale_rows(picture.get(), target.get(), c.rows);
        EXPECT_EQ(drawn.first, c.target.first);
        EXPECT_EQ(drawn.end, c.target.end);
        const image shown = pixels(target.get());
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            const bool inside = y >= c.target.first && y < c.target.end;
            for (int x = 0; x < c.w; ++x)
                wrong += shown.at(x, y) != (inside ? all_rows.at(x, y) : 0x010203u);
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
    const int middle_x = start_button.middle_x, middle_y = start_button.middle_y();
    for (const auto& [x, y] :
         {std::pair{0, 0}, {middle_x, middle_y}, {window_w - 1, window_h - 1}, {play_x, low_row}}) {
        ASSERT_TRUE(move_pointer(x, y));
        EXPECT_EQ(pointer_x(), mouse_x);
        EXPECT_EQ(pointer_y(), mouse_y);
        EXPECT_EQ(pointer_x(), x);
    }
}
