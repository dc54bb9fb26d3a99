#include "error_window.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <sstream>

#include "display/display.h"
#include "input.h"
#include "platform/desktop.h"
#include "platform/full_screen.h"
#include "platform/lifetime.h"
#include "platform/window.h"
#include "platform/window_watch.h"
#include "ticks.h"

namespace {

// The library's own font is 8 x 8; a line of text takes 12 rows.
constexpr int glyph = 8, line_h = 12;
constexpr int least_h = 200, margin = 24, most_lines = 30;
constexpr int columns = (error_window_w - 2 * margin) / glyph;
constexpr int button_w = ok_button_w, button_h = ok_button_h, button_gap = 20;
const char* const heading = "Magic Bats could not go on.";

// The menu's colours: its night sky, its buttons' plates, gold rims and labels.
constexpr std::uint32_t sky_top = 0x060822, sky_low = 0x1a1a4e;
constexpr std::uint32_t heading_colour = 0xffd24a, text_colour = 0xf0d9a0;
struct button_look {
    std::uint32_t top, bottom, rim, label;
};
constexpr button_look plain_button{0x33256e, 0x160f3c, 0xb88a3a, 0xf0d9a0};
constexpr button_look lit_button{0x9a52e8, 0x4a1e9a, 0xffe590, 0xffffff};

int colour(std::uint32_t rgb) { return makecol(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff); }

// The colour at step of steps from a to b, in whole numbers.
int blend(std::uint32_t a, std::uint32_t b, int step, int steps) {
    const auto channel = [&](int shift) {
        const int from = a >> shift & 0xff, to = b >> shift & 0xff;
        return from + (to - from) * step / std::max(steps, 1);
    };
    return makecol(channel(16), channel(8), channel(0));
}

void gradient(BITMAP* b, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom) {
    for (int row = 0; row < h; ++row)
        hline(b, x, y + row, x + w - 1, blend(top, bottom, row, h - 1));
}

struct message_layout {
    std::vector<std::string> lines;
    int h = least_h;
    int text_y = 0;
    int button_x = 0, button_y = 0;
};

// The heading, a blank line and the message, centred in the room above the button.
message_layout lay_out(const std::string& text) {
    message_layout l;
    l.lines = wrap_text(text, columns);
    if (l.lines.size() > most_lines) {
        l.lines.resize(most_lines);
        l.lines.back() = "...";
    }
    const int text_h = static_cast<int>(l.lines.size() + 2) * line_h;
    l.h = std::max(least_h, margin + text_h + button_gap + button_h + ok_button_foot);
    l.button_x = (error_window_w - button_w) / 2;
    l.button_y = l.h - ok_button_foot - button_h;
    l.text_y = (l.button_y - button_gap - text_h) / 2 + (line_h - glyph) / 2;
    return l;
}

// The bytes a UTF-8 character takes, from its first byte; 0 for a byte no character starts with.
int utf8_length(unsigned char first) {
    if (first < 0x80) return 1;
    if (first >= 0xc2 && first <= 0xdf) return 2;
    if (first >= 0xe0 && first <= 0xef) return 3;
    if (first >= 0xf0 && first <= 0xf4) return 4;
    return 0;
}

bool continues(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The text as whole UTF-8 characters, which the library's font draws (its text is UTF-8 unless
// told otherwise): a byte that begins no whole character, such as a Latin-1 letter in a file
// name, becomes '?', so that it neither swallows the bytes after it nor is cut in two.
std::string readable_utf8(const std::string& text) {
    std::string out;
    for (std::size_t n = 0; n < text.size();) {
        const int length = utf8_length(static_cast<unsigned char>(text[n]));
        bool whole = length > 0 && n + length <= text.size();
        for (int k = 1; whole && k < length; ++k)
            whole = continues(static_cast<unsigned char>(text[n + k]));
        out += whole ? text.substr(n, length) : "?";
        n += whole ? length : 1;
    }
    return out;
}

// The characters of whole UTF-8 text.
int characters(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return !continues(static_cast<unsigned char>(c));
    }));
}

// The bytes of the first `count` characters of whole UTF-8 text.
std::size_t bytes_of(const std::string& text, int count) {
    std::size_t n = 0;
    for (; n < text.size() && count > 0; --count) {
        n += static_cast<std::size_t>(utf8_length(static_cast<unsigned char>(text[n])));
    }
    return std::min(n, text.size());
}

bool over_button(const message_layout& l, int x, int y) {
    return x >= l.button_x && x < l.button_x + button_w && y >= l.button_y &&
           y < l.button_y + button_h;
}

void draw_button(BITMAP* b, const message_layout& l, bool lit) {
    const button_look& look = lit ? lit_button : plain_button;
    gradient(b, l.button_x, l.button_y, button_w, button_h, look.top, look.bottom);
    for (int ring = 0; ring < 2; ++ring)
        rect(b, l.button_x + ring, l.button_y + ring, l.button_x + button_w - 1 - ring,
             l.button_y + button_h - 1 - ring, colour(look.rim));
    textout_centre_ex(b, font, "OK", l.button_x + button_w / 2, l.button_y + (button_h - glyph) / 2,
                      colour(look.label), -1);
}

void draw(BITMAP* b, const message_layout& l, bool lit) {
    gradient(b, 0, 0, b->w, b->h, sky_top, sky_low);
    textout_centre_ex(b, font, heading, b->w / 2, l.text_y, colour(heading_colour), -1);
    for (std::size_t n = 0; n < l.lines.size(); ++n) {
        const int y = l.text_y + static_cast<int>(n + 2) * line_h;
        textout_centre_ex(b, font, l.lines[n].c_str(), b->w / 2, y, colour(text_colour), -1);
    }
    draw_button(b, l, lit);
}

// Enter or Escape typed since the last look, even one let go again between two looks.
bool closing_key_typed() {
    bool typed = escape_pressed();
    while (keypressed()) {
        const int code = readkey() >> 8;
        typed = typed || code == KEY_ENTER || code == KEY_ENTER_PAD || code == KEY_ESC;
    }
    return typed;
}

// The desktop's declared scale rounded to whole times, as large as the primary monitor holds: the
// font's 8 x 8 glyphs are then shown in whole blocks, as sharp as at 1.
int window_scale(const message_layout& l) {
    int scale = std::clamp((desktop_scale() + 50) / 100, 1, 4);
    const screen_area monitor = primary_monitor();
    while (scale > 1 && (error_window_w * scale > monitor.w || l.h * scale > monitor.h)) --scale;
    return scale;
}

// The window's scale, or 0 when it could not be opened.
int open_window(const message_layout& l) {
    name_window();
    // A quit signal before the library started leaves it unstarted: nothing to show then.
    if (start_library() != 0 || quit_requested() || install_keyboard() != 0 || install_mouse() < 0)
        return 0;
    enable_hardware_cursor();
    set_color_depth(32);
    const int scale = window_scale(l);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, error_window_w * scale, l.h * scale, 0, 0) != 0)
        return 0;
    protect_window_memory();
    set_window_icons();
    install_lost_display_handlers();
    set_window_title("Magic Bats: error");
    install_input_callbacks();
    return install_int_ex(count_frame_tick, MSEC_TO_TIMER(50)) == 0 ? scale : 0;
}

// Drawn at the layout's size and shown `scale` times as large, every pixel a whole block.
// Redrawn only when the button lights up or goes out; asleep until the next tick in between.
void show_until_closed(const message_layout& l, int scale) {
    BITMAP* frame = create_bitmap(error_window_w, l.h);
    if (!frame) return;
    show_pointer();
    bool drawn = false, lit = false;
    for (;;) {
        const bool over = over_button(l, mouse_x / scale, mouse_y / scale);
        if (!drawn || over != lit) {
            draw(frame, l, over);
            stretch_blit(frame, screen, 0, 0, frame->w, frame->h, 0, 0, frame->w * scale,
                         frame->h * scale);
            send_window_requests();
            drawn = true;
            lit = over;
        }
        const bool clicked = left_button_pressed() && over;
        if (closing_key_typed() || clicked || quit_requested()) break;
        if (frame_due()) {
            --frame_ticks;
        } else {
            wait_for_tick();
        }
    }
    destroy_bitmap(frame);
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, int columns) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(readable_utf8(text));
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;) {
            for (; characters(word) > columns; word.erase(0, bytes_of(word, columns))) {
                if (!line.empty()) lines.push_back(line);
                line.clear();
                lines.push_back(word.substr(0, bytes_of(word, columns)));
            }
            if (word.empty()) continue;
            if (!line.empty() && characters(line) + 1 + characters(word) > columns) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    return lines;
}

// A display that does not answer, or refuses the game, has no window to show either.
void run_error_window(const std::string& text) {
    const message_layout l = lay_out(text);
    try {
        if (const int scale = open_window(l)) show_until_closed(l, scale);
    } catch (const std::exception&) {
    }
    allegro_exit();
}
