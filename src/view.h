#pragma once

#include <allegro.h>

#include <vector>

// Where the game's 800 x 600 picture lands on the window: the window's size and the picture's
// place and size in it. The game itself only ever sees its own 800 x 600 coordinates.
struct view {
    int window_w = 0, window_h = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool fullscreen = false;
};

constexpr int max_window_scale = 4;

// A window `scale` times the picture's size, the picture filling it.
view window_view(int scale);
// The whole screen, the picture as large as fits with its proportions kept, centred.
view fullscreen_view(int screen_w, int screen_h);
// The largest window scale up to `wanted` that fits the screen; 1 at the least.
int fitting_scale(int wanted, int screen_w, int screen_h);
bool is_unscaled(const view& v);

// The picture's column (or row) under a window column (or row): the nearest-neighbour mapping
// the scaler draws with, so the pointer lands on the pixel the player sees; the bars clamp to
// the picture's edge.
int picture_coordinate(int at, int offset, int size, int picture_size);

// A band of rows [first, end); first == end: none.
struct row_band {
    int first = 0;
    int end = 0;
};

// The target rows (or columns) of a picture `picture_size` long scaled to `size` whose source
// rows lie in `source`, by picture_coordinate's mapping.
row_band target_rows(row_band source, int picture_size, int size);

// Nearest-neighbour scaling of one 32-bit memory bitmap onto another of any size: each
// target row is either built from its source row or copied from the row above, when both come
// from the same source row.
class picture_scaler {
  public:
    void scale(BITMAP* from, BITMAP* to);
    // Only the target rows drawn from the source rows in `rows`; returns those target rows.
    row_band scale_rows(BITMAP* from, BITMAP* to, row_band rows);

  private:
    std::vector<int> columns_;  // source column of each target column
    int from_w_ = 0;
};
