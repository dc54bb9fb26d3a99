#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

// A 32-bit bitmap's row y as pixels.
inline std::uint32_t* pixel_row(BITMAP* b, int y) {
    return reinterpret_cast<std::uint32_t*>(b->line[y]);
}

// A band of rows [first, end); first == end: none.
struct row_band {
    int first = 0;
    int end = 0;
};

// What one target column (or row) shows of the source: `weight` 256ths of source pixel `first`
// and the rest of the next one.
struct pixel_share {
    int first = 0;
    int weight = 0;
};
constexpr int whole_share = 256;

// The shares of `size` target pixels over `source_size` source pixels, by area: a target pixel
// inside one source pixel shows it unchanged, one across the edge of two blends them by how much
// of each it covers. At a whole scale every share is whole (exact blocks of pixels). Below the
// source's size, and at the scales where some source pixel would be seen only in blends (1.2,
// 1.6: a 1-pixel line would turn into two half tones), each target pixel shows its nearest
// source pixel; at 1.5, 1.8, 2.4 or 3.6 every source pixel keeps a target pixel of its own.
std::vector<pixel_share> area_shares(int size, int source_size);

// How rows are scaled across where the target is at least the source's width: four target
// pixels at a time, each picked from the source with a byte shuffle (where the processor has a
// quick one), or one source pixel at a time. The bytes are the same either way.
enum class across { in_blocks, by_pixel };
across quickest_across();

// Scales one 32-bit memory bitmap onto another of any size by area_shares, in integers only,
// so the bytes are the same on every machine. Each source row is scaled across once; a target
// row from the same source row as the one above is a copy of it.
class picture_scaler {
  public:
    explicit picture_scaler(across way = quickest_across()) : way_(way) {}
    void scale(BITMAP* from, BITMAP* to);
    // Only the target rows that show any of the source rows in `rows` (drawn from them wholly or
    // in part); returns those target rows.
    row_band scale_rows(BITMAP* from, BITMAP* to, row_band rows);

  private:
    // Four target pixels from the source pixels at `first` and the four after it: for each of
    // their 16 bytes, the byte it takes of the first four source pixels (and, blended, the same
    // byte of the next pixel after it), and that byte's weight.
    struct block {
        std::uint8_t pick[16];
        std::uint16_t weight[16];
        int first = 0;
    };
    // Across a source row, per source pixel: how many target pixels show it unchanged, then the
    // weight of it in the one target pixel that blends it with the next (0: none). Made when the
    // shares are consecutive, as they are from the source's size up.
    struct run {
        int copies = 0;
        int weight = 0;
    };
    across way_;
    // The shares across; where there are neither blocks nor runs, each target pixel takes its
    // share's first pixel. After the blocks, the last target pixels go by them one at a time.
    std::vector<pixel_share> columns_;
    std::vector<block> blocks_;
    std::vector<run> runs_;
    std::vector<pixel_share> rows_;
    int from_w_ = 0, to_w_ = 0, from_h_ = 0;
    // Source rows scaled across, for the target rows that blend two of them.
    std::vector<std::uint32_t> spare_[2];

    void plan_columns(int w, int source_w);
    void scale_across(const std::uint32_t* in, std::uint32_t* out) const;
};
