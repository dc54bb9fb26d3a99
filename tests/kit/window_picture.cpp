/*
 * Checks and drives the game's window in the picture's own coordinates: shown_at turns a picture
 * pixel into a window pixel, picture_on reads a region back at picture size, and match compares it
 * with painted files, where only a result of exactly 1.0 counts. The checks named showing look
 * once, and their waiting partners repeat that look through within, with a new capture at each
 * poll. Pointer moves and clicks go through xdotool by the same mapping. The functions that bring
 * up the menu or a game chain these moves and checks, and give 0 or false when one runs out of
 * time.
 */
#include "window_picture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "x11.h"

namespace {

std::string id(unsigned long window) { return std::to_string(window); }

}  // namespace

// Tries the full width first and falls back to the full height when the picture would be too tall.
// At 4:3, a 1000 x 600 window gives 750 rows at full width, more than 600, so the place becomes
// 800 x 600 with its corner at (100, 0).
shown_at largest_place(int w, int h) {
    int pw = w, ph = w * picture_h / picture_w;
    if (ph > h) {
        ph = h;
        pw = h * picture_w / picture_h;
    }
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// The place is read anew at each poll. An x_error from that reading counts as not there yet, while
// other exceptions leave the poll.
bool placed(unsigned long window, const placement& where) {
    return within([&] { return placement_of(window) == where; });
}

bool sized(unsigned long window, int w, int h) {
    return within([&] {
        const placement p = placement_of(window);
        return p.w == w && p.h == h;
    });
}

image picture_on(unsigned long window, const shown_at& s, int x, int y, int w, int h) {
    const int left = s.column(x), top = s.row(y);
    // One capture runs from the first pixel's middle to the last one's, so the pixels come from
    // the same moment; the reads below subtract left and top because the shot starts there. At
    // twice the size, with the place at column 0, x = 10 and w = 3 give columns 20, 22 and 24: a
    // shot 5 wide, read at 0, 2 and 4.
    const image shot =
        capture(window, left, top, s.column(x + w - 1) - left + 1, s.row(y + h - 1) - top + 1);
    image out{w, h, std::vector<std::uint32_t>(w * h)};
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px)
            out.px[py * w + px] = shot.at(s.column(x + px) - left, s.row(y + py) - top);
    }
    return out;
}

bool showing(unsigned long window, const std::string& file, int x, int y, const shown_at& s) {
    const image expected = painted(file);
    return match(picture_on(window, s, x, y, expected.w, expected.h), expected, 0, 0) == 1.0;
}

bool shows(unsigned long window, const std::string& file, int x, int y, const shown_at& s) {
    return within([&] { return showing(window, file, x, y, s); });
}

bool shows_plain(unsigned long window, const button_place& b, const shown_at& s) {
    return shows(window, b.plain, b.x, b.y, s);
}

bool shows_lit(unsigned long window, const button_place& b, const shown_at& s) {
    return shows(window, b.lit, b.x, b.y, s);
}

// The animation may be at any frame when the shot is taken, so one whole match is enough. Frame
// files count from 1.
bool wizard_in(const image& shot, int row) {
    for (int frame = 1; frame <= wizard_frames.frames; ++frame) {
        if (match(shot, painted(frame_file(wizard_frames, frame)), wizard_x, row) == 1.0)
            return true;
    }
    return false;
}

bool wizard_showing(unsigned long window, int row, const shown_at& s) {
    return wizard_in(picture_on(window, s, 0, 0, picture_w, picture_h), row);
}

bool wizard_at(unsigned long window, int row, const shown_at& s) {
    return within([&] { return wizard_showing(window, row, s); });
}

bool ball_showing(unsigned long window, int row, const shown_at& s) {
    // The strip starts at the ball's row, so the matches below are made at its row 0.
    const image strip = picture_on(window, s, 0, row, picture_w, ball_side);
    for (int frame = 1; frame <= ball_frames.frames; ++frame) {
        const image ball = painted(frame_file(ball_frames, frame));
        // The last column tried still holds the whole ball: one partly past the right edge does
        // not count.
        for (int x = launch_x; x + ball.w <= picture_w; ++x) {
            if (match(strip, ball, x, 0) == 1.0) return true;
        }
    }
    return false;
}

bool ball_in_flight(unsigned long window, int row, const shown_at& s) {
    return within([&] { return ball_showing(window, row, s); });
}

image menu_picture(const button_place* lit) {
    image menu = painted("menuhatter.bmp");
    for (const button_place& b : {start_button, exit_button}) {
        // The loop goes over copies of the two buttons, so the lit one is told by its y and not by
        // its address. With a null lit both are drawn plain.
        const image button = painted(lit && lit->y == b.y ? b.lit : b.plain);
        for (int y = 0; y < button.h; ++y) {
            for (int x = 0; x < button.w; ++x)
                menu.px[(b.y + y) * menu.w + b.x + x] = button.at(x, y);
        }
    }
    return menu;
}

namespace {

// The picture pixel a window column (or row) starts in, and whether it runs into the next one.
std::pair<int, bool> picture_span(int at, int size, int picture_size) {
    // With 2 picture pixels over 3 window pixels, window pixel 0 lies in picture pixel 0, 1 runs
    // from 0 into 1, and 2 ends exactly at the edge of 1, which does not count as crossing.
    const int first = at * picture_size / size;
    return {first, (at + 1) * picture_size > (first + 1) * size};
}

// Whether each channel of c lies within those of the picture pixels it blends.
bool blend_of(std::uint32_t c, const std::vector<std::uint32_t>& sources) {
    for (int shift : {0, 8, 16}) {
        // Starting from 255 and 0 lets the first source set both limits. Sources of 10 and 200 in
        // a channel admit 10 to 200, whatever weights the filter used.
        int low = 255, high = 0;
        for (std::uint32_t p : sources) {
            low = std::min<int>(low, p >> shift & 255);
            high = std::max<int>(high, p >> shift & 255);
        }
        const int v = c >> shift & 255;
        if (v < low || v > high) return false;
    }
    return true;
}

}  // namespace

int pixels_off_the_scaled_menu(unsigned long window, const shown_at& s) {
    return pixels_off_the_scaled(window, s, menu_picture());
}

int pixels_off_the_scaled(unsigned long window, const shown_at& s, const image& picture) {
    const placement size = placement_of(window);
    // A single shot without polling, so the window must have settled before the call.
    const image shot = capture(window, 0, 0, size.w, size.h);
    int wrong = 0;
    for (int y = 0; y < size.h; ++y) {
        for (int x = 0; x < size.w; ++x) {
            const bool inside = x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h;
            if (!inside) {
                wrong += shot.at(x, y) != 0;
                continue;
            }
            const auto [column, across] = picture_span(x - s.x, s.w, picture_w);
            const auto [row, down] = picture_span(y - s.y, s.h, picture_h);
            if (!across && !down) {
                wrong += shot.at(x, y) != picture.at(column, row);
                continue;
            }
            // A flag is set only when the next picture pixel begins before the place ends, so the
            // neighbour never lies past the picture's edge. Where only one direction crosses, the
            // list repeats pixels, which leaves the limits as they are.
            const int right = across ? column + 1 : column, below = down ? row + 1 : row;
            wrong +=
                !blend_of(shot.at(x, y), {picture.at(column, row), picture.at(right, row),
                                          picture.at(column, below), picture.at(right, below)});
        }
    }
    return wrong;
}

void point(unsigned long window, int x, int y, const shown_at& s) {
    xdotool("mousemove --window " + id(window) + " " + std::to_string(s.column(x)) + " " +
            std::to_string(s.row(y)));
}

void click(unsigned long window, int x, int y, const shown_at& s) {
    // The click itself carries no position: it lands where the last move left the pointer.
    point(window, x, y, s);
    xdotool("click 1");
}

void click(unsigned long window, const button_place& b, const shown_at& s) {
    click(window, b.middle_x, b.middle_y(), s);
}

unsigned long menu_window(const shown_at& s) {
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    // Moved away before the check, since a pointer resting on Start could keep it lit and the
    // plain button would not match.
    if (w) point(w, off_buttons_x, off_buttons_y, s);
    return w && shows_plain(w, start_button, s) ? w : 0;
}

unsigned long shown_menu_window() {
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    return w && within([&] { return !iconic(w) && viewable(w); }) ? menu_window() : 0;
}

bool start_a_game(unsigned long window, const shown_at& s) {
    click(window, start_button, s);
    // The click left the pointer on Start; the wizard is looked for at the row it is moved to
    // here.
    point(window, play_x, high_row, s);
    return wizard_at(window, high_row, s);
}

unsigned long menu_or_game(bool in_game) {
    const unsigned long w = menu_window();
    return w && (!in_game || start_a_game(w)) ? w : 0;
}

bool no_mask_colour(unsigned long window) {
    // Reads a picture-sized area from the window's corner, once, so it covers the whole window
    // only when that is unscaled.
    for (std::uint32_t p : capture(window, 0, 0, picture_w, picture_h).px) {
        if (p == mask_colour) return false;
    }
    return true;
}
