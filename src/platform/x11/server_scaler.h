#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <allegro.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/server_scaling.h"

// XRender's nearest-neighbour pick, in its 16.16 fixed point: target pixel i shows source pixel
// floor((start + i * step) / 65536). The fit makes that the very pixel the game's scaler shows
// for every target pixel, with room on both sides for the server's own rounding; none where
// the scaler blends (area_shares) or no step fits.
struct nearest_fit {
    int step = 0;
    int start = 0;
};
std::optional<nearest_fit> fit_nearest(int picture_size, int size);

// The unscaled picture kept by the X server in a pixmap on shared memory, which the server
// scales nearest-neighbour onto a place of a window (or any drawable). Every call wants the
// display to itself: the game holds the library's lock around them.
class server_scaler {
  public:
    // None where the server lacks XRender or shared pixmaps, reads pixels in the other byte
    // order, the drawable's depth is not 32 bits a pixel, or no fit matches the game's scaler on
    // both axes.
    static std::unique_ptr<server_scaler> open(Display* display, Drawable target, Visual* visual,
                                               int depth, int picture_w, int picture_h,
                                               const screen_area& place);
    ~server_scaler();
    server_scaler(const server_scaler&) = delete;
    server_scaler& operator=(const server_scaler&) = delete;

    // Copies rows [first, end) of a 32-bit picture in the drawable's pixel format into the
    // pixmap and has the server scale just their target rows into the place.
    void present_rows(BITMAP* from, int first, int end);
    // Scales again the part of the drawable's block that lies in the place.
    void redraw(int x, int y, int w, int h);
    const screen_area& place() const { return place_; }

  private:
    server_scaler(Display* display, int picture_w, int picture_h, const screen_area& place);
    bool attach(Drawable target, Visual* visual, int depth, nearest_fit across, nearest_fit down);
    void composite(int x, int y, int w, int h);

    Display* display_;
    int picture_w_, picture_h_;
    screen_area place_;
    XShmSegmentInfo memory_{};
    bool attached_ = false;
    Pixmap pixmap_ = 0;
    Picture source_ = 0, target_ = 0;
    std::vector<int> row_sources_;  // the source row of each target row
};
