#include "present_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display.h"
#include "platform/server_scaling.h"
#include "present.h"
#include "scaler.h"

namespace {

// What the server shows of the picture's place, read back after each present.
BITMAP* shown_place = nullptr;

struct pixel_at {
    int x = -1, y = -1;
};

bool covered(const std::vector<screen_area>& blocks, int x, int y) {
    return std::any_of(blocks.begin(), blocks.end(), [&](const screen_area& b) {
        return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
    });
}

// The first pixel of `part` of the picture's place, outside the covered blocks, whose colour bits
// differ from `expected`'s; none: x is -1.
pixel_at first_wrong_pixel(BITMAP* place, BITMAP* expected, const screen_area& part,
                           const std::vector<screen_area>& covered_blocks,
                           std::uint32_t colour_bits) {
    for (int y = part.y; y < part.y + part.h; ++y) {
        const std::uint32_t* want = pixel_row(expected, y);
        const std::uint32_t* out = pixel_row(place, y);
        for (int x = part.x; x < part.x + part.w; ++x) {
            if (((out[x] ^ want[x]) & colour_bits) == 0 || covered(covered_blocks, x, y)) continue;
            return {x, y};
        }
    }
    return {};
}

// What the server shows: an expose (another window gone, the window just placed) may have
// cleared a block the input thread has not painted again yet, so a wrong pixel is read again
// for a while before it counts.
pixel_at first_wrong_shown_pixel(BITMAP* expected) {
    const std::uint32_t colour_bits = static_cast<std::uint32_t>(makecol32(255, 255, 255));
    pixel_at wrong;
    for (int tries = 0; tries < 25; ++tries) {
        if (tries > 0) rest(20);
        const shown_picture shown = read_shown_picture(shown_place);
        wrong = first_wrong_pixel(shown_place, expected, shown.part, shown.covered, colour_bits);
        if (wrong.x < 0) break;
    }
    return wrong;
}

}  // namespace

void start_checking(const view& shown, bool server_scales) {
    if (server_scales && !(shown_place = create_bitmap(shown.w, shown.h)))
        throw graphics_error("cannot check the scaled picture: out of memory");
}

void stop_checking() {
    if (shown_place) destroy_bitmap(shown_place);
    shown_place = nullptr;
}

void check_window_image() {
    const int w = std::min(SCREEN_W, back_buffer->w), h = std::min(SCREEN_H, back_buffer->h);
    for (int y = 0; y < h; ++y) {
        if (!row_differs(screen, back_buffer, y, w)) continue;
        std::fprintf(stderr, "present: the window's row %d differs from the back buffer\n", y);
        std::abort();
    }
}

// The picture's place, on the window's image or as the server shows it, must be what scaling
// the whole back buffer gives, and the kept frame the back buffer itself.
void check_scaled_image(BITMAP* scaled, BITMAP* last_presented, bool server_scales) {
    // What a whole scale of the back buffer shows, by a scaler of its own.
    BITMAP* whole = create_bitmap(scaled->w, scaled->h);
    if (!whole) std::abort();
    picture_scaler().scale(back_buffer, whole);
    const pixel_at wrong =
        server_scales ? first_wrong_shown_pixel(whole)
                      : first_wrong_pixel(scaled, whole, {0, 0, scaled->w, scaled->h}, {}, ~0u);
    destroy_bitmap(whole);
    if (wrong.x >= 0) {
        std::fprintf(stderr,
                     "present: the scaled window's row %d differs from a whole scale at column "
                     "%d\n",
                     wrong.y, wrong.x);
        std::abort();
    }
    for (int y = 0; y < back_buffer->h; ++y) {
        if (!row_differs(last_presented, back_buffer, y, back_buffer->w)) continue;
        std::fprintf(stderr, "present: the kept frame's row %d differs from the back buffer\n", y);
        std::abort();
    }
}
