// The picture scaled by the X server itself (XRender from a shared pixmap), against the game's own
// nearest-neighbour scaler, on the real server the tests run under.

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "display/scaler.h"
#include "display/views.h"
#include "layout.h"

// After GoogleTest: Xlib defines None and Bool as macros.
#include "platform/x11/server_scaler.h"

namespace {

// Places the game scales its picture into. The scaler picks each pixel's nearest at whole
// scales and at 1.2 and 1.6 (full screen on 1280 x 720, and on a 1280 x 1024 monitor), which the
// server does too; at 1.8 and 3.6 (full screen on 1920 x 1080, 3840 x 2160) it blends
// neighbours by area, which the server does not offer.
struct place_case {
    screen_area place;
    bool server_scales;
};
const place_case places[] = {{{160, 0, 960, 720}, true},   {{0, 32, 1280, 960}, true},
                             {{0, 0, 1600, 1200}, true},   {{0, 0, 2400, 1800}, true},
                             {{0, 0, 3200, 2400}, true},   {{240, 0, 1440, 1080}, false},
                             {{480, 0, 2880, 2160}, false}};
constexpr std::uint32_t bar_colour = 0x123456;
constexpr std::uint32_t colour_bits = 0xffffff;

std::string name_of(const screen_area& place) {
    return std::to_string(place.w) + " x " + std::to_string(place.h) + " at " +
           std::to_string(place.x) + ", " + std::to_string(place.y);
}

// Every pixel its own colour, so that a pick of a neighbour shows; `seed` changes them all.
void paint_every_pixel_apart(BITMAP* picture, int first, int end, std::uint32_t seed) {
    for (int y = first; y < end; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture->line[y]);
        for (int x = 0; x < picture->w; ++x)
            row[x] = (static_cast<std::uint32_t>(y * picture->w + x) ^ seed) & colour_bits;
    }
}

int host_byte_order() {
    constexpr std::uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? LSBFirst : MSBFirst;
}

struct display_closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The drawable's pixels that differ from the picture scaled by picture_scaler inside the place
// and from the bar colour outside it; the first one named in `first`.
long pixels_off(Display* d, Pixmap target, int w, int h, const screen_area& place, BITMAP* expected,
                std::string& first) {
    XImage* shot = XGetImage(d, target, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!shot) throw std::runtime_error("XGetImage failed");
    long wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t got = 0;
            std::memcpy(&got, shot->data + y * shot->bytes_per_line + 4 * x, sizeof got);
            const bool inside =
                x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
            const std::uint32_t want =
                inside ? reinterpret_cast<std::uint32_t*>(expected->line[y - place.y])[x - place.x]
                       : bar_colour;
            if (((got ^ want) & colour_bits) == 0) continue;
            if (wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
        }
    }
    XDestroyImage(shot);
    return wrong;
}

}  // namespace

TEST(server_scaler, shows_the_scaler_s_own_pixels_where_it_picks_nearest_and_declines_elsewhere) {
    const std::unique_ptr<Display, display_closer> d(XOpenDisplay(nullptr));
    ASSERT_TRUE(d);
    const int screen = DefaultScreen(d.get());
    Visual* visual = DefaultVisual(d.get(), screen);
    const int depth = DefaultDepth(d.get(), screen);
    // A server of the other byte order (a big-endian machine's emulator showing on this one)
    // would read the shared pixels backwards: the game scales them itself.
    if (ImageByteOrder(d.get()) != host_byte_order()) {
        EXPECT_FALSE(server_scaler::open(d.get(), RootWindow(d.get(), screen), visual, depth,
                                         picture_w, picture_h, places[0].place));
        return;
    }
    BITMAP* picture = create_bitmap_ex(32, picture_w, picture_h);
    ASSERT_TRUE(picture);
    for (const auto& [place, server_scales] : places) {
        SCOPED_TRACE(name_of(place));
        const int w = 2 * place.x + place.w, h = 2 * place.y + place.h;
        const Pixmap target = XCreatePixmap(d.get(), RootWindow(d.get(), screen), w, h, depth);
        const GC gc = XCreateGC(d.get(), target, 0, nullptr);
        XSetForeground(d.get(), gc, bar_colour);
        XFillRectangle(d.get(), target, gc, 0, 0, w, h);
        BITMAP* expected = create_bitmap_ex(32, place.w, place.h);
        auto scaler =
            server_scaler::open(d.get(), target, visual, depth, picture_w, picture_h, place);
        EXPECT_EQ(scaler != nullptr, server_scales);
        if (scaler) {
            // The whole picture, then a band of it changed: only that band's rows are sent.
            paint_every_pixel_apart(picture, 0, picture_h, 0);
            scaler->present_rows(picture, 0, picture_h);
            paint_every_pixel_apart(picture, 200, 261, 0xa5a5a5);
            scaler->present_rows(picture, 200, 261);
            picture_scaler().scale(picture, expected);
            std::string first;
            EXPECT_EQ(pixels_off(d.get(), target, w, h, place, expected, first), 0)
                << "first at " << first;
            // Painted over, as an expose finds it: the place is shown again, the bars kept.
            XFillRectangle(d.get(), target, gc, 0, 0, w, h);
            scaler->redraw(0, 0, w, h);
            EXPECT_EQ(pixels_off(d.get(), target, w, h, place, expected, first), 0)
                << "first at " << first << " after a redraw";
        }
        scaler.reset();
        destroy_bitmap(expected);
        XFreeGC(d.get(), gc);
        XFreePixmap(d.get(), target);
    }
    destroy_bitmap(picture);
}
