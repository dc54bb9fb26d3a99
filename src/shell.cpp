#include "shell.h"

#include <allegro/internal/aintern.h>
#include <jpgalleg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input.h"
#include "layout.h"
#include "platform.h"
#include "view.h"

BITMAP* back_buffer = nullptr;

namespace {

// Without a display the library fails before it can say why.
std::string library_reason() {
    return allegro_error[0] ? allegro_error : "no display or system driver could be started";
}

bool row_differs(BITMAP* last, int y, int bytes) {
    return std::memcmp(back_buffer->line[y], last->line[y], bytes) != 0;
}

// The rows where the back buffer differs from `last`, the last frame presented, in the back
// buffer's own 32-bit format.
row_band changed_rows(BITMAP* last, int w, int h) {
    const int bytes = w * static_cast<int>(sizeof(std::uint32_t));
    row_band band{0, h};
    while (band.first < h && !row_differs(last, band.first, bytes)) ++band.first;
    if (band.first == h) return {h, h};
    while (band.end > band.first && !row_differs(last, band.end - 1, bytes)) --band.end;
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

#ifdef MAGICBATS_CHECK_PRESENT
// The check build: after every present the window's image must equal the back buffer.
void check_window_image() {
    const int w = std::min(SCREEN_W, back_buffer->w), h = std::min(SCREEN_H, back_buffer->h);
    for (int y = 0; y < h; ++y) {
        if (!row_differs(screen, y, w * static_cast<int>(sizeof(std::uint32_t)))) continue;
        std::fprintf(stderr, "present: the window's row %d differs from the back buffer\n", y);
        std::abort();
    }
}
#endif

// Where the picture is on the window now, the monitor it covers in full screen, and the window
// F11 returns to from full screen.
view shown = window_view(whole_scale);
screen_area shown_monitor;
int chosen_scale = whole_scale;
void (*remember_choice)(bool fullscreen) = nullptr;
// The picture's place on the screen, while the window is larger than the back buffer.
BITMAP* scaled = nullptr;
picture_scaler scaler;
// The last frame presented on a scaled window, unscaled: the window's image holds it only
// scaled. Null until the first present after a new graphics mode, which scales every row.
BITMAP* last_presented = nullptr;
// Whether the display server scales the picture onto the window, from its own copy of it.
bool server_scales = false;
#ifdef MAGICBATS_CHECK_PRESENT
// What the server shows of the picture's place, read back after each present.
BITMAP* shown_picture = nullptr;
#endif

void forget_last_presented() {
    if (last_presented) destroy_bitmap(last_presented);
    last_presented = nullptr;
}

// Before a new graphics mode, or the end: the server's copy and the scaled place go.
void forget_scaled_picture() {
    stop_server_scaling();
    server_scales = false;
#ifdef MAGICBATS_CHECK_PRESENT
    if (shown_picture) destroy_bitmap(shown_picture);
    shown_picture = nullptr;
#endif
    if (scaled) destroy_bitmap(scaled);
    scaled = nullptr;
    forget_last_presented();
}

// The server scales when it can; the scaler here does otherwise.
void choose_scaling(const view& next) {
    server_scales =
        start_server_scaling(back_buffer->w, back_buffer->h, {next.x, next.y, next.w, next.h});
#ifdef MAGICBATS_CHECK_PRESENT
    if (server_scales && !(shown_picture = create_bitmap(next.w, next.h)))
        throw graphics_error("cannot check the scaled picture: out of memory");
#endif
}

void say_present_path() {
#ifdef MAGICBATS_DEBUG
    std::fprintf(stderr, "present: %s%s\n", present_path(),
                 server_scales ? "; the picture scaled by the display server" : "");
#endif
}

std::string size_text(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// The window column (or row) at the middle of a picture pixel's span.
int window_coordinate(int at, int offset, int size, int picture_size) {
    return offset + (2 * at + 1) * size / (2 * picture_size);
}

// A new graphics mode makes a new screen: what hangs on it is set up again. The pointer stays
// over the same spot of the picture.
void open_view(const view& next, const screen_area& monitor = {}) {
    const bool had_pointer = _mouse_screen != nullptr;
    const int x = pointer_x(), y = pointer_y();
    forget_scaled_picture();
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, next.window_w, next.window_h, 0, 0) != 0) {
        throw graphics_error("cannot open a " + size_text(next.window_w, next.window_h) +
                             " window in 32-bit colour: " + library_reason());
    }
    shown = next;
    shown_monitor = monitor;
    if (!is_unscaled(next) && !(scaled = create_sub_bitmap(screen, next.x, next.y, next.w, next.h)))
        throw graphics_error("cannot make the scaled picture: out of memory");
    protect_window_memory();
    if (scaled) choose_scaling(next);
    if (next.fullscreen) {
        show_full_screen(monitor);
    } else {
        show_as_plain_window();
    }
    if (had_pointer) {
        show_mouse(screen);
        pointer_shown();
        position_mouse(window_coordinate(x, next.x, next.w, window_w),
                       window_coordinate(y, next.y, next.h, window_h));
    }
}

// A full screen the library cannot open leaves the game in its window.
void open_full_screen(const screen_area& monitor) {
    try {
        open_view(fullscreen_view(monitor.w, monitor.h), monitor);
    } catch (const graphics_error&) {
        open_view(window_view(chosen_scale));
    }
}

void switch_fullscreen() {
    if (shown.fullscreen) return open_view(window_view(chosen_scale));
    open_full_screen(window_monitor());
}

// The monitor changed size or place under the full screen: it is opened again on the monitor as
// it is now, as a new size would leave the picture cut off or small.
void follow_monitor() {
    const screen_area monitor = window_monitor();
    if (monitor != shown_monitor) open_full_screen(monitor);
}

// The window the player asked for, or the desktop's scale, or the largest that fits the primary
// monitor; or full screen on that monitor.
void open_first_view(display_choice choice) {
    const screen_area monitor = primary_monitor();
    const int wanted = choice.scale
                           ? choice.scale
                           : std::clamp(desktop_scale(), min_window_scale, max_window_scale);
    chosen_scale = fitting_scale(wanted, monitor.w, monitor.h);
    if (choice.scale_asked && chosen_scale != wanted) {
        const view too_large = window_view(wanted);
        std::fprintf(stderr,
                     "magicbats: a %s window does not fit the %s screen; using --scale %s\n",
                     size_text(too_large.window_w, too_large.window_h).c_str(),
                     size_text(monitor.w, monitor.h).c_str(), scale_text(chosen_scale).c_str());
    }
    if (choice.fullscreen) return open_view(fullscreen_view(monitor.w, monitor.h), monitor);
    open_view(window_view(chosen_scale));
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
        present_screen_block(shown.x, shown.y + rows.first, shown.w, rows.end - rows.first);
    }
    send_window_requests();
}

#ifdef MAGICBATS_CHECK_PRESENT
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
        const auto* want = reinterpret_cast<const std::uint32_t*>(expected->line[y]);
        const auto* out = reinterpret_cast<const std::uint32_t*>(place->line[y]);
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
        const struct shown_picture shown = read_shown_picture(shown_picture);
        wrong = first_wrong_pixel(shown_picture, expected, shown.part, shown.covered, colour_bits);
        if (wrong.x < 0) break;
    }
    return wrong;
}

// The check build: after every scaled present the picture's place, on the window's image or as
// the server shows it, must be what scaling the whole back buffer gives, and the kept frame the
// back buffer itself.
void check_scaled_image() {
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
        if (!row_differs(last_presented, y,
                         back_buffer->w * static_cast<int>(sizeof(std::uint32_t))))
            continue;
        std::fprintf(stderr, "present: the kept frame's row %d differs from the back buffer\n", y);
        std::abort();
    }
}
#endif

}  // namespace

void start_graphics(int resx, int resy, display_choice choice) {
    name_window();
    if (start_library() != 0) throw graphics_error("cannot start the library: " + library_reason());
    // A quit asked while the library started: stop_graphics shuts down what did start.
    if (quit_requested()) return;
    if (install_keyboard() != 0)
        throw graphics_error("cannot use the keyboard: " + library_reason());
    if (install_mouse() < 0) throw graphics_error("cannot use the mouse: " + library_reason());
    jpgalleg_init();
    enable_hardware_cursor();
    set_color_depth(32);
    back_buffer = create_bitmap(resx, resy);
    if (!back_buffer) throw graphics_error("cannot make the back buffer: out of memory");
    remember_choice = choice.remember;
    open_first_view(choice);
    set_window_icons();
    install_lost_display_handlers();
    start_window_watch();
    say_present_path();
    set_window_title("Magic Bats");
    install_input_callbacks();
    send_window_requests();
}

void stop_graphics() {
    stop_window_watch();
    forget_scaled_picture();
    shown = window_view(whole_scale);
    shown_monitor = {};
    remember_choice = nullptr;
    if (back_buffer) destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    // The input first, while the window stands. allegro_exit ends the screen first, which on
    // Windows lets go of the keyboard and mouse; their handlers then ask the window's thread to
    // take them back just as they are removed, and under Wine that can wait for ever.
    remove_mouse();
    remove_keyboard();
    allegro_exit();
}

void draw_masked(BITMAP* picture, int x, int y) {
    masked_blit(picture, back_buffer, 0, 0, x, y, picture->w, picture->h);
}

void present() {
    if (fullscreen_switch_requested()) {
        switch_fullscreen();
        if (remember_choice) remember_choice(shown.fullscreen);
    } else if (monitors_changed() && shown.fullscreen) {
        follow_monitor();
    }
    if (scaled) {
        present_scaled();
#ifdef MAGICBATS_CHECK_PRESENT
        check_scaled_image();
#endif
        return;
    }
    present_window();
#ifdef MAGICBATS_CHECK_PRESENT
    check_window_image();
#endif
}

int pointer_x() { return picture_coordinate(mouse_x, shown.x, shown.w, window_w); }

int pointer_y() { return picture_coordinate(mouse_y, shown.y, shown.h, window_h); }

// The pointer timer is the one entry of the library's timer queue at 10 ms: the game's own
// timers run at 50 and 100 ms, a platform's render timer (Windows' GDI) at 14.
void pointer_shown() {
    send_window_requests();
    if (!(gfx_capabilities & GFX_HW_CURSOR)) return;
    for (int n = 0; n < MAX_TIMERS; ++n) {
        const TIMER_QUEUE& entry = _timer_queue[n];
        if (entry.proc && entry.speed == MSEC_TO_TIMER(10)) {
            remove_int(entry.proc);
            return;
        }
    }
}
