// The nearest-neighbour scaler on pictures whose every pixel is known, read back pixel by pixel,
// and the pointer in the unscaled window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "allegro_helpers.h"
#include "display/display.h"
#include "display/scaler.h"
#include "display/views.h"
#include "input.h"
#include "layout.h"

namespace {

using bitmap = std::unique_ptr<BITMAP, decltype(&destroy_bitmap)>;

bitmap make_bitmap(int w, int h) { return bitmap(create_bitmap_ex(32, w, h), destroy_bitmap); }

// The picture scaled whole onto a new w x h bitmap, read back; by a scaler of its own, or by
// one the caller scales other sizes with.
image scaled_image(BITMAP* picture, int w, int h, picture_scaler& scaler) {
    bitmap target = make_bitmap(w, h);
    scaler.scale(picture, target.get());
    return pixels(target.get());
}
image scaled_image(BITMAP* picture, int w, int h) {
    picture_scaler scaler;
    return scaled_image(picture, w, h, scaler);
}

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
    bitmap b = make_bitmap(picture_w, picture_h);
    for (int y = 0; y < picture_h; ++y) {
        for (int x = 0; x < picture_w; ++x)
            putpixel(b.get(), x, y, makecol32(x & 255, y & 255, (x >> 8) | (y >> 8) << 4));
    }
    return b;
}

// Neighbours far apart in colour, so a blend of the wrong pixels shows.
bitmap scrambled_picture() {
    bitmap b = make_bitmap(picture_w, picture_h);
    for (int y = 0; y < picture_h; ++y) {
        for (int x = 0; x < picture_w; ++x) {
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

// How much of source pixel `first` (and of the next) target pixel `at` covers, from the sizes.
std::pair<double, double> covered(int at, int size, int source_size, int first) {
    const double start = double(at) * source_size / size, end = double(at + 1) * source_size / size;
    const double edge = first + 1;
    return {std::min(end, edge) - start, std::max(0.0, end - edge)};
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

// Written out by hand. Where a blend would leave some pixel without a target pixel of its own,
// each shows its nearest: 5 x 3 to 6 x 4 (1.2 and 1.33 times), 3 x 2 to 4 x 2, and shrunk to
// 2 x 1; whole scales repeat each pixel; at 1.5 times the pixel between two shows both halves
// averaged ('a' and 'c' make 'b').
TEST(view, small_pictures_scale_to_the_pixels_worked_out_by_hand) {
    const std::vector<std::string> five_by_three = {"abcde", "fghij", "klmno"};
    EXPECT_EQ(scaled(five_by_three, 6, 4),
              (std::vector<std::string>{"aabcde", "aabcde", "ffghij", "kklmno"}));
    EXPECT_EQ(scaled({"abc", "def"}, 4, 2), (std::vector<std::string>{"aabc", "ddef"}));
    EXPECT_EQ(scaled({"ab", "cd"}, 4, 2), (std::vector<std::string>{"aabb", "ccdd"}));
    EXPECT_EQ(scaled(five_by_three, 5, 3), five_by_three);
    EXPECT_EQ(scaled({"abcd", "efgh"}, 2, 1), (std::vector<std::string>{"ac"}));
    EXPECT_EQ(scaled({"ac"}, 3, 1), (std::vector<std::string>{"abc"}));
}

// On the game's own sizes that take no blend: every picture pixel shows, in order, each as a run
// of whole target pixels as long as the scale allows (1 or 2 at 1.6 times, 3 at 3), from the
// picture's first pixel to its last.
TEST(view, the_game_picture_scaled_shows_every_pixel_once_in_order_in_even_runs) {
    const bitmap picture = numbered_picture();
    const image source = pixels(picture.get());
    const struct {
        int w, h, shortest, longest;
    } cases[] = {{1280, 960, 1, 2}, {2400, 1800, 3, 3}, {1600, 1200, 2, 2}, {800, 600, 1, 1}};
    picture_scaler scaler;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const image shown = scaled_image(picture.get(), c.w, c.h, scaler);
        EXPECT_EQ(shown.at(0, 0), source.at(0, 0));
        EXPECT_EQ(shown.at(c.w - 1, c.h - 1), source.at(picture_w - 1, picture_h - 1));
        for (bool down : {false, true}) {
            const std::vector<int> lengths = runs(shown, down);
            EXPECT_EQ(lengths.size(), static_cast<std::size_t>(down ? picture_h : picture_w));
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
        const image shown = scaled_image(picture.get(), s.w, s.h, scaler);
        int wrong = 0;
        for (int y = 0; y < s.h; ++y) {
            for (int x = 0; x < s.w; ++x)
                wrong += shown.at(x, y) !=
                         source.at(nearest(x, s.w, picture_w), nearest(y, s.h, picture_h));
        }
        EXPECT_EQ(wrong, 0);
    }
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
        const image shown = scaled_image(picture.get(), s.w, s.h, scaler);
        int unchanged_wrong = 0, unchanged = 0;
        double worst = 0;
        for (int y = 0; y < s.h; ++y) {
            const int row = picture_coordinate(y, 0, s.h, picture_h);
            const auto [up, down] = covered(y, s.h, picture_h, row);
            for (int x = 0; x < s.w; ++x) {
                const int column = picture_coordinate(x, 0, s.w, picture_w);
                const auto [left, right] = covered(x, s.w, picture_w, column);
                const std::uint32_t got = shown.at(x, y);
                if (right == 0 && down == 0) {
                    ++unchanged;
                    unchanged_wrong += got != source.at(column, row);
                    continue;
                }
                const auto at = [&](int dx, int dy) {
                    return source.at(std::min(column + dx, picture_w - 1),
                                     std::min(row + dy, picture_h - 1));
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
    // This machine's quickest way across, and the one every machine has.
    for (const across way : {quickest_across(), across::by_pixel}) {
        picture_scaler scaler(way);
        for (const auto& c : cases) {
            EXPECT_EQ(fnv(scaled_image(picture.get(), c.w, c.h, scaler)), c.hash)
                << c.w << " x " << c.h << (way == across::by_pixel ? " by pixel" : " in blocks");
        }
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
        const image shown = pixels(target.get()),
                    expected_inside = scaled_image(picture.get(), c.w, c.h);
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
    const image source = pixels(picture.get()),
                shown = scaled_image(picture.get(), 2 * picture_w, 2 * picture_h);
    int wrong = 0;
    for (int y = 0; y < picture_h; ++y) {
        for (int x = 0; x < picture_w; ++x) {
            const std::uint32_t p = source.at(x, y);
            wrong += shown.at(2 * x, 2 * y) != p || shown.at(2 * x + 1, 2 * y) != p ||
                     shown.at(2 * x, 2 * y + 1) != p || shown.at(2 * x + 1, 2 * y + 1) != p;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(view, in_the_unscaled_window_the_pointer_is_exactly_the_librarys) {
    const int middle_x = start_button.middle_x, middle_y = start_button.middle_y();
    for (const auto& [x, y] : {std::pair{0, 0},
                               {middle_x, middle_y},
                               {picture_w - 1, picture_h - 1},
                               {play_x, low_row}}) {
        ASSERT_TRUE(move_pointer(x, y));
        EXPECT_EQ(pointer_x(), mouse_x);
        EXPECT_EQ(pointer_y(), mouse_y);
        EXPECT_EQ(pointer_x(), x);
    }
}
