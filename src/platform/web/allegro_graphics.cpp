#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "web.h"

// The library's graphics driver for a web page: the screen is plain memory, in the canvas's own
// byte order (red, green, blue), which the shell compares and scales into. Each row a drawing
// call writes is marked as it is written (the library asks the screen for every row it writes);
// a put sends only the marked rows to the canvas, with their alpha made opaque.

namespace {

std::vector<std::uint32_t> screen_pixels;
// What the canvas shows, opaque: the rows put last.
std::vector<std::uint32_t> canvas_pixels;
int screen_w = 0, screen_h = 0;
// Rows [first_written, end_written) were written since the last put.
int first_written = 0, end_written = 0;

void mark(int first, int end) {
    if (first_written == end_written) {
        first_written = first;
        end_written = end;
    } else {
        first_written = std::min(first_written, first);
        end_written = std::max(end_written, end);
    }
}

// The library's bank switch for a linear screen: the row's address, and the row marked.
uintptr_t written_row(BITMAP* bitmap, int row) {
    const int y = row + bitmap->y_ofs;
    mark(y, y + 1);
    return reinterpret_cast<uintptr_t>(bitmap->line[row]);
}

EM_JS(void, open_canvas, (int w, int h), { Module.page.openCanvas(w, h); });

EM_JS(void, put_canvas_rows, (const std::uint32_t* pixels, int w, int h, int first, int end),
      { Module.page.putRows(HEAPU8.subarray(pixels, pixels + w * h * 4), w, h, first, end); });

EM_JS(void, close_canvas, (), { Module.page.closeCanvas(); });

BITMAP* start(int w, int h, int virtual_w, int virtual_h, int depth) {
    if (depth != 32) {
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "the page shows 32-bit colour only");
        return nullptr;
    }
    if ((virtual_w && virtual_w != w) || (virtual_h && virtual_h != h)) {
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "the page has no virtual screen");
        return nullptr;
    }
    screen_pixels.assign(static_cast<std::size_t>(w) * h, 0);
    canvas_pixels.assign(screen_pixels.size(), 0);
    BITMAP* b =
        _make_bitmap(w, h, reinterpret_cast<uintptr_t>(screen_pixels.data()), &gfx_web, 32, w * 4);
    if (!b) return nullptr;
    b->write_bank = reinterpret_cast<void*>(written_row);
    _rgb_r_shift_32 = 0;
    _rgb_g_shift_32 = 8;
    _rgb_b_shift_32 = 16;
    _rgb_a_shift_32 = 24;
    gfx_web.w = screen_w = w;
    gfx_web.h = screen_h = h;
    open_canvas(w, h);
    // The first put shows the whole screen, black where nothing is drawn yet.
    first_written = 0;
    end_written = h;
    return b;
}

void stop(BITMAP*) {
    close_canvas();
    screen_pixels = {};
    canvas_pixels = {};
    screen_w = screen_h = first_written = end_written = 0;
}

// The browser's own pointer, over the canvas: the library draws none into the screen.
int set_pointer_picture(BITMAP*, int, int) { return 0; }
int show_pointer(BITMAP*, int, int) { return 0; }
void hide_pointer() {}
void move_pointer(int, int) {}

}  // namespace

void mark_rows_written(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, screen_h);
    if (first < end) mark(first, end);
}

void put_written_rows() {
    if (first_written >= end_written || screen_pixels.empty()) return;
    const std::size_t from = static_cast<std::size_t>(first_written) * screen_w;
    const std::size_t to = static_cast<std::size_t>(end_written) * screen_w;
    for (std::size_t n = from; n < to; ++n) canvas_pixels[n] = screen_pixels[n] | 0xff000000u;
    put_canvas_rows(canvas_pixels.data(), screen_w, screen_h, first_written, end_written);
    first_written = end_written = 0;
}

GFX_DRIVER gfx_web = {
    AL_ID('W', 'E', 'B', ' '),
    empty_string,
    empty_string,
    "Canvas",
    start,
    stop,
    nullptr,  // scroll
    nullptr,  // vsync
    nullptr,  // set_palette
    nullptr,  // request_scroll
    nullptr,  // poll_scroll
    nullptr,  // enable_triple_buffer
    nullptr,  // create_video_bitmap
    nullptr,  // destroy_video_bitmap
    nullptr,  // show_video_bitmap
    nullptr,  // request_video_bitmap
    nullptr,  // create_system_bitmap
    nullptr,  // destroy_system_bitmap
    set_pointer_picture,
    show_pointer,
    hide_pointer,
    move_pointer,
    nullptr,  // drawing_mode
    nullptr,  // save_video_state
    nullptr,  // restore_video_state
    nullptr,  // set_blender_mode
    nullptr,  // fetch_mode_list
    0,        // w: set by each mode
    0,        // h
    TRUE,     // linear
    0,        // bank_size
    0,        // bank_gran
    0,        // vid_mem
    0,        // vid_phys_base
    TRUE,     // windowed
};
