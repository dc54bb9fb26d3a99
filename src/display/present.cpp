#include "present.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "display.h"
#include "platform/server_scaling.h"
#include "platform/window.h"
#include "present_check.h"
#include "scaler.h"

namespace {

// The picture's place on the window.
view place;
// The picture's place on the screen, while the window is larger than the back buffer.
BITMAP* scaled = nullptr;
picture_scaler scaler;
// The last frame presented on a scaled window, unscaled: the window's image holds it only
// scaled. Null until the first present after a new graphics mode, which scales every row.
BITMAP* last_presented = nullptr;
// Whether the display server scales the picture onto the window, from its own copy of it.
bool server_scales = false;

// The rows where the back buffer differs from `last`, the last frame presented, in the back
// buffer's own 32-bit format.
row_band changed_rows(BITMAP* last, int w, int h) {
    row_band band{0, h};
    while (band.first < h && !row_differs(back_buffer, last, band.first, w)) ++band.first;
    if (band.first == h) return {h, h};
    while (band.end > band.first && !row_differs(back_buffer, last, band.end - 1, w)) --band.end;
    return band;
}

// The 1x window: only the band of rows that changed is copied, and nothing for an unchanged
// frame; the window's image holds the last frame and ends up holding the whole back buffer.
void present_window() {
    const int w = std::min(SCREEN_W, back_buffer->w), h = std::min(SCREEN_H, back_buffer->h);
    const row_band band =
        bitmap_color_depth(screen) == 32 ? changed_rows(screen, w, h) : row_band{0, h};
    if (band.first == band.end) return;
    blit(back_buffer, screen, 0, band.first, 0, band.first, w, band.end - band.first);
    send_window_requests();
}

// The back buffer's rows that differ from the last frame presented, which is kept from then on.
row_band rows_to_present() {
    const int w = back_buffer->w, h = back_buffer->h;
    if (!last_presented) {
        if (!(last_presented = create_bitmap(w, h)))
            throw graphics_error("cannot keep the presented frame: out of memory");
        blit(back_buffer, last_presented, 0, 0, 0, 0, w, h);
        return {0, h};
    }
    const row_band band = changed_rows(last_presented, w, h);
    blit(back_buffer, last_presented, 0, band.first, 0, band.first, w, band.end - band.first);
    return band;
}

// Only the target rows of the source rows that changed are scaled and sent, nothing for an
// unchanged frame. The server scales them from its copy of the picture where it can; otherwise
// the screen's rows are the window's image in memory: scaling straight into them and sending the
// block saves a copy of the scaled picture.
void present_scaled() {
    const row_band band = rows_to_present();
    if (band.first == band.end) return;
    if (server_scales) {
        present_scaled_rows(back_buffer, band.first, band.end);
    } else {
        const row_band rows = scaler.scale_rows(back_buffer, scaled, band);
        present_screen_block(place.x, place.y + rows.first, place.w, rows.end - rows.first);
    }
    send_window_requests();
}

}  // namespace

bool row_differs(BITMAP* a, BITMAP* b, int y, int w) {
    return std::memcmp(a->line[y], b->line[y], w * sizeof(std::uint32_t)) != 0;
}

void start_presenting(const view& shown) {
    place = shown;
    if (!is_unscaled(shown) &&
        !(scaled = create_sub_bitmap(screen, shown.x, shown.y, shown.w, shown.h)))
        throw graphics_error("cannot make the scaled picture: out of memory");
    protect_window_memory();
    if (!scaled) return;
    // The server scales when it can; the scaler here does otherwise.
    server_scales =
        start_server_scaling(back_buffer->w, back_buffer->h, {shown.x, shown.y, shown.w, shown.h});
    start_checking(shown, server_scales);
}

void stop_presenting() {
    stop_server_scaling();
    server_scales = false;
    stop_checking();
    if (scaled) destroy_bitmap(scaled);
    scaled = nullptr;
    if (last_presented) destroy_bitmap(last_presented);
    last_presented = nullptr;
}

void say_present_path() {
#ifdef MAGICBATS_DEBUG
    std::fprintf(stderr, "present: %s%s\n", present_path(),
                 server_scales ? "; the picture scaled by the display server" : "");
#endif
}

void present() {
    if (scaled) {
        present_scaled();
        check_scaled_image(scaled, last_presented, server_scales);
        return;
    }
    present_window();
    check_window_image();
}
