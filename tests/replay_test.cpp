// Replays tests/replay.script through the real library, frame by frame, and compares every
// frame's back buffer and the state of every object with tests/replay.golden. One recording pins
// the order of every step of a frame. Re-record on purpose with scripts/record-replay.sh.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "allegro_helpers.h"
#include "display/display.h"
#include "game.h"
#include "layout.h"
#include "menu.h"
#include "ticks.h"

namespace {

// REPLAY_DIR has to be a macro holding a string literal, because it is joined to the file name by
// literal concatenation.
const std::string script_path = REPLAY_DIR "/replay.script";
const std::string golden_path = REPLAY_DIR "/replay.golden";

// One frame as recorded: which screen, the back buffer's hash, and named state fields.
struct frame_record {
    std::string screen;
    std::uint64_t hash = 0;
    // Kept in the order they were added: text() writes them in that order, and add() compares
    // whole texts, so reordering the fields invalidates an existing recording.
    std::vector<std::pair<std::string, std::string>> fields;

    // Serves both as the line written to the recording and as the key for comparing two frames,
    // for example "menu hash=1f pointer=385,115 exit_chosen=0". Names and values must hold no
    // spaces, since parse() splits on them.
    std::string text() const {
        std::ostringstream out;
        out << screen << " hash=" << std::hex << hash << std::dec;
        for (const auto& [name, value] : fields) out << ' ' << name << '=' << value;
        return out.str();
    }
    // The inverse of text(). The screen and the hash must come first and in that order; a hash
    // that is not a number makes stoull throw.
    static frame_record parse(const std::string& line) {
        std::istringstream in(line);
        frame_record r;
        std::string token;
        in >> r.screen >> token;
        // Skips the five characters of "hash=" and reads the rest as hexadecimal, as text() wrote
        // it.
        r.hash = std::stoull(token.substr(5), nullptr, 16);
        while (in >> token) {
            const auto eq = token.find('=');
            r.fields.emplace_back(token.substr(0, eq), token.substr(eq + 1));
        }
        return r;
    }
    // A missing name gives an empty string, the same as a field recorded empty.
    std::string field(const std::string& name) const {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        return "";
    }
};

// A pixel as 0xRRGGBB. Where each channel sits in the library's pixel depends on the display:
// with a big-endian program on a little-endian X server, red is the low byte.
std::uint32_t rgb(int c) { return getr32(c) << 16 | getg32(c) << 8 | getb32(c); }

// FNV-1a over the colour of every pixel, blue, green, red: the same on every machine.
std::uint64_t hash_back_buffer() {
    // The 64-bit FNV offset basis. The products below wrap modulo 2^64, which unsigned arithmetic
    // defines, so the result does not depend on the compiler.
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < back_buffer->h; ++y) {
        // Reads the row as 32-bit words, so the back buffer must be a memory bitmap with 32 bits
        // per pixel.
        const auto* row = reinterpret_cast<const std::uint32_t*>(back_buffer->line[y]);
        for (int x = 0; x < back_buffer->w; ++x) {
            const std::uint32_t c = rgb(static_cast<int>(row[x]));
            for (int shift : {0, 8, 16}) h = (h ^ ((c >> shift) & 255)) * 1099511628211ull;
        }
    }
    return h;
}

// {1, 149, 275, 3} becomes "1,149,275,3"; split() takes it apart again.
std::string joined(std::initializer_list<long> values) {
    std::string out;
    for (long v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// The pointer's row, capped so that the figure's lower edge stays on the screen: with 600 rows and
// a figure 120 high, a pointer at 550 gives 480. It reads the live mouse_y, so it belongs to the
// frame just drawn only until the pointer moves.
int wizard_row(const game_state& g) {
    const int pointer_row = mouse_y;
    return std::min(pointer_row, SCREEN_H - g.wizard.frame_picture->h);
}

// Positions are cut to whole pixels, so a drift smaller than a pixel goes unnoticed until it
// crosses one. Balls and bats are recorded even when they are not flying, so their idle state is
// compared too. compose_expected() and parts_of() rely on these names and on the order of the
// values.
frame_record record_game(const game_state& g) {
    frame_record r{"game", hash_back_buffer(), {}};
    r.fields = {{"scroll_x", std::to_string(static_cast<int>(g.scroll_x))},
                {"wizard_frame", std::string(1, static_cast<char>(g.wizard.frame))},
                {"row", std::to_string(wizard_row(g))}};
    for (int n = 0; n < ball_count; ++n) {
        const ball_state& b = g.balls[n];
        // The frame is a digit character, so '3' is recorded as 3, which compose_expected()
        // appends to the picture's name.
        r.fields.emplace_back("ball" + std::to_string(n),
                              joined({b.in_flight, long(b.x), long(b.y), b.frame - '0'}));
    }
    for (int m = 0; m < bat_count; ++m) {
        const bat_state& d = g.bats[m];
        r.fields.emplace_back("bat" + std::to_string(m),
                              joined({d.flying, long(d.x), long(d.y), d.frame - '0', d.alive}));
    }
    return r;
}

frame_record record_menu(const menu_state& menu) {
    return {"menu",
            hash_back_buffer(),
            {{"pointer", joined({long(mouse_x), long(mouse_y)})},
             {"exit_chosen", std::to_string(menu.exit_chosen)}}};
}

// What each comma-separated value of a field means.
std::vector<std::string> parts_of(const std::string& field) {
    // rfind with position 0 matches only at the start, so this is a prefix test: "ball3" fits
    // whatever its number.
    if (field.rfind("ball", 0) == 0) return {"in_flight", "x", "y", "frame"};
    if (field.rfind("bat", 0) == 0) return {"flying", "x", "y", "frame", "alive"};
    if (field == "pointer") return {"x", "y"};
    return {"value"};
}

// An empty string gives an empty list, not a list with one empty part, so a caller that indexes
// the result needs the field to be present.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string part; std::getline(in, part, ',');) out.push_back(part);
    return out;
}

// The first field that differs, as "ball3 x: expected 149, got 153"; empty if none.
std::string state_difference(const frame_record& expected, const frame_record& actual) {
    // Checked first because the two screens record different fields, which would make any further
    // comparison meaningless.
    if (expected.screen != actual.screen)
        return "screen: expected " + expected.screen + ", got " + actual.screen;
    // The hash is left out on purpose of this search: an empty result with differing records tells
    // explain() to look at the pixels.
    for (const auto& [name, want] : expected.fields) {
        const std::string got = actual.field(name);
        if (got == want) continue;
        const auto w = split(want), a = split(got);
        const auto names = parts_of(name);
        for (std::size_t k = 0; k < w.size() && k < names.size(); ++k) {
            if (k >= a.size() || w[k] != a[k])
                return name + " " + names[k] + ": expected " + w[k] + ", got " +
                       (k < a.size() ? a[k] : "nothing");
        }
        // Reached when every named part agrees but the texts do not, as with "1,2" against "1,2,7"
        // for a pointer; the whole values are shown then.
        return name + ": expected " + want + ", got " + got;
    }
    return "";
}

picture picture_named(const std::string& stem, const std::string& digit) {
    return load_picture(("Data\\" + stem + digit + ".bmp").c_str());
}

// Composes, into a new bitmap, the frame the recorded state describes.
BITMAP* compose_expected(const frame_record& r) {
    // The caller owns this bitmap and must destroy it, as explain() does.
    BITMAP* out = create_bitmap(back_buffer->w, back_buffer->h);
    if (r.screen == "menu") {
        const auto p = split(r.field("pointer"));
        const int x = std::stoi(p[0]), y = std::stoi(p[1]);
        picture back = load_picture("Data\\menuhatter.bmp");
        // The lit picture is chosen from the recorded pointer, not the live one, so the result
        // shows the recording even if the pointer has since gone elsewhere.
        picture start = picture_named("start", in_start_box(x, y) ? "2" : "1");
        picture exit = picture_named("exit", in_exit_box(x, y) ? "2" : "1");
        blit(back.get(), out, 0, 0, 0, 0, out->w, out->h);
        blit(start.get(), out, 0, 0, button_x, start_y, start->w, start->h);
        blit(exit.get(), out, 0, 0, button_x, exit_y, exit->w, exit->h);
        return out;
    }
    picture back = load_picture("Data\\hatter1.bmp");
    const int scroll_x = std::stoi(r.field("scroll_x")), w = back->w;
    // The background wraps round: with a picture 2000 wide and scroll_x 300, columns 300 to 1999
    // land at 0, and the next line puts columns 0 to 299 at 1700. What falls outside the bitmap is
    // clipped.
    masked_blit(back.get(), out, scroll_x, 0, 0, 0, w - scroll_x, out->h);
    masked_blit(back.get(), out, 0, 0, w - scroll_x, 0, scroll_x, out->h);
    auto sprite = [&](const std::string& stem, const std::vector<std::string>& v) {
        // The indices follow record_game(): 0 is whether it flies, 1 and 2 the position, 3 the
        // picture's number. A bat's fifth value, alive, does not affect what is drawn here.
        if (v[0] != "1") return;
        picture p = picture_named(stem, v[3]);
        masked_blit(p.get(), out, 0, 0, std::stoi(v[1]), std::stoi(v[2]), p->w, p->h);
    };
    // Balls first, then bats, then the wizard: where they overlap, the later one covers the
    // earlier, so this order decides the pixels.
    for (int n = 0; n < ball_count; ++n)
        sprite("magicball", split(r.field("ball" + std::to_string(n))));
    for (int m = 0; m < bat_count; ++m)
        sprite("denever", split(r.field("bat" + std::to_string(m))));
    picture figure = picture_named("ember", r.field("wizard_frame"));
    masked_blit(figure.get(), out, 0, 0, wizard_x, std::stoi(r.field("row")), figure->w, figure->h);
    return out;
}

// Searches row by row from the top left. Both sides go through rgb(), so bitmaps are compared by
// colour whatever the channel order. Both must have the back buffer's size.
std::string first_pixel_difference(BITMAP* expected) {
    for (int y = 0; y < back_buffer->h; ++y) {
        for (int x = 0; x < back_buffer->w; ++x) {
            const std::uint32_t e = rgb(getpixel(expected, x, y)),
                                a = rgb(getpixel(back_buffer, x, y));
            if (e != a) {
                std::ostringstream out;
                out << "first differing pixel (" << x << ", " << y << "): expected " << std::hex
                    << e << ", got " << a;
                return out.str();
            }
        }
    }
    return "the pixels of the recorded state match; the difference is in drawing";
}

// Saves a bitmap as PNG (through ImageMagick) and returns its path.
std::string save_png(BITMAP* b, const std::string& stem) {
    // The stem has no folder, so the files land in the working directory. It goes into a shell
    // command unquoted and must stay free of spaces and special characters, as the names built in
    // explain() are.
    const std::string bmp = stem + ".bmp", png = stem + ".png";
    save_bitmap(bmp.c_str(), b, nullptr);
    const bool converted = std::system(("convert " + bmp + " " + png).c_str()) == 0;
    std::remove(bmp.c_str());
    return converted ? png : "(could not write " + png + ")";
}

// Must run before another frame is drawn, since it compares with and saves the live back buffer.
std::string explain(int frame, const frame_record& expected, const frame_record& actual) {
    std::string what = state_difference(expected, actual);
    const std::string stem = "replay-frame-" + std::to_string(frame);
    // With different screens a pixel comparison would say nothing more, so no pictures are
    // written.
    if (expected.screen != actual.screen) return "frame " + std::to_string(frame) + ": " + what;
    BITMAP* composed = compose_expected(expected);
    if (what.empty()) what = "back buffer differs, " + first_pixel_difference(composed);
    const std::string expected_png = save_png(composed, stem + "-expected");
    destroy_bitmap(composed);
    return "frame " + std::to_string(frame) + ": " + what + "\n  expected: " + expected_png +
           "\n  actual:   " + save_png(back_buffer, stem + "-actual");
}

// The script's input, applied through the real pointer, buttons and keyboard.
class player_input {
  public:
    // Releases the button even when a run stops early; otherwise the X server would keep it down
    // for the tests that follow.
    ~player_input() { press(false); }
    bool point(int x, int y) { return move_pointer(x, y); }
    void press(bool down) {
        // An unchanged state sends nothing, so a button held over several script lines stays one
        // long press.
        if (down == held_) return;
        xdotool(down ? "mousedown 1" : "mouseup 1");
        held_ = down;
        // The click reaches the library through the X server a moment later; this waits for
        // mouse_b to follow before the next frame reads it.
        within([down] { return (mouse_b != 0) == down; });
    }
    bool held() const { return held_; }

  private:
    bool held_ = false;
};

// Where each ball was before a frame: enough to tell a hit from a ball leaving the screen.
struct ball_place {
    bool in_flight;
    float x;
};

// A copy, because game_frame() changes the balls in place.
std::vector<ball_place> places(const game_state& g) {
    std::vector<ball_place> out;
    for (const ball_state& b : g.balls) out.push_back({b.in_flight, b.x});
    return out;
}

// What the script reached, so an edit of it cannot quietly lose a case.
struct coverage {
    int hits = 0, most_in_flight = 0, lowest_rows = 0, fired_on_first_frame = 0, games = 0;
    // A ball that was flying with x at most SCREEN_W and has now stopped counts as a hit; one
    // already past that edge left the screen. On an 800-wide screen, stopping from x 640 is a hit,
    // from 805 it is not.
    void after_game_frame(const std::vector<ball_place>& before, const game_state& now) {
        int flying = false;
        for (int n = 0; n < ball_count; ++n) {
            const ball_state& a = now.balls[n];
            hits += before[n].in_flight && before[n].x <= SCREEN_W && !a.in_flight;
            flying += a.in_flight;
        }
        most_in_flight = std::max(most_in_flight, flying);
        // Counts the frames in which the cap in wizard_row() takes effect.
        lowest_rows += mouse_y > SCREEN_H - now.wizard.frame_picture->h;
    }
};

// Plays the script line by line; every frame drawn passes through add(), which stores it and,
// unless recording, compares it at once. Set recording and golden before run().
class replay {
  public:
    std::vector<frame_record> records;
    coverage seen;
    // Compared frame by frame while replaying, so the differing frame is still in the buffer.
    std::vector<frame_record> golden;
    bool recording = false;
    // The first mismatch, explained; anything but empty ends the replay.
    std::string failure;

    void run() {
        std::ifstream script(script_path);
        ASSERT_TRUE(script) << "cannot read " << script_path;
        menu = open_menu();
        // With the timer's callback gone, only the replay sets frame_ticks, so the number of
        // frames no longer depends on the machine's speed.
        remove_int(count_frame_tick);
        for (std::string line; std::getline(script, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream in(line);
            std::string verb;
            in >> verb;
            if (verb == "menu") menu_frames(in);
            if (verb == "start") start(in);
            if (verb == "game") game_frames(in);
            if (verb == "esc") escape();
            // A failed ASSERT leaves only the function it stands in, so the loop must ask for
            // itself. Stopping here also keeps one wrong frame from producing a report for each
            // one after it.
            if (HasFatalFailure() || !failure.empty()) return;
        }
    }

  private:
    menu_state menu;
    // Holds a game only between a "start" line and the next "esc".
    std::optional<game_state> game;
    player_input input;
    int frames_in_game = 0;

    static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

    void add(const frame_record& r) {
        // Taken before the push, so it is this frame's own index, counted from 0 through menus and
        // games alike.
        const std::size_t f = records.size();
        records.push_back(r);
        if (recording) return;
        if (f >= golden.size()) {
            failure = "frame " + std::to_string(f) +
                      ": not in the recording, which ends at frame " +
                      std::to_string(golden.size());
        } else if (golden[f].text() != r.text()) {
            failure = explain(static_cast<int>(f), golden[f], r);
        }
    }

    // Takes the frames, the pointer's x and y, and the button: "menu 30 385 115 0" draws 30 frames
    // with the pointer at (385, 115) and the button up.
    void menu_frames(std::istream& in) {
        int frames = 0, x = 0, y = 0, button = 0;
        in >> frames >> x >> y >> button;
        ASSERT_TRUE(input.point(x, y));
        input.press(button != 0);
        for (int f = 0; f < frames; ++f) {
            // Stands in for the removed timer: one tick for each frame.
            frame_ticks = 1;
            menu_frame(menu);
            add(record_menu(menu));
            if (!failure.empty()) return;
        }
    }
    // Takes the seed of the game's random numbers and the shot ticks already waiting, which lets a
    // script fire on the very first frame.
    void start(std::istream& in) {
        unsigned seed = 0;
        int pending = 0;
        in >> seed >> pending;
        game.emplace(start_game(seed));
        // Both removals come after start_game(), so that no timer running by then can add to the
        // counts, and before shot_ticks is set below.
        remove_int(count_frame_tick);
        remove_int(count_shot_tick);
        shot_ticks = pending;
        // Restarts the rhythm of shot ticks: in each game they come before frames 2, 4, 6 and so
        // on, counted from 0, while fewer than two are waiting.
        frames_in_game = 0;
        ++seen.games;
    }
    // Takes the frames, the pointer's row and the button; the column is always play_x.
    void game_frames(std::istream& in) {
        int frames = 0, y = 0, button = 0;
        in >> frames >> y >> button;
        ASSERT_TRUE(game) << "a game line before any start";
        ASSERT_TRUE(input.point(play_x, y));
        input.press(button != 0);
        for (int f = 0; f < frames; ++f) {
            ASSERT_FALSE(game_over());
            // The shot tick of the timer: one after every second frame tick.
            if (frames_in_game > 0 && frames_in_game % 2 == 0 && shot_ticks < 2) ++shot_ticks;
            // Asked before the frame runs, while the waiting shot tick is still there to be seen.
            if (frames_in_game == 0 && shot_ticks > 0 && input.held()) ++seen.fired_on_first_frame;
            frame_ticks = 1;
            const auto before = places(*game);
            game_frame(*game);
            ++frames_in_game;
            seen.after_game_frame(before, *game);
            add(record_game(*game));
            if (!failure.empty()) return;
        }
    }
    // Escape counts as held for as long as esc lives, so game_over() has to be asked inside this
    // scope.
    void escape() {
        held_escape esc;
        EXPECT_TRUE(game_over());
        game.reset();
    }
};

// A file that cannot be opened gives an empty list, which the test reports as a missing recording.
std::vector<frame_record> read_golden() {
    std::vector<frame_record> out;
    std::ifstream in(golden_path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') out.push_back(frame_record::parse(line));
    }
    return out;
}

}  // namespace

TEST(replay, every_frame_matches_the_recording) {
    replay r;
    // The variable's presence alone switches to recording, whatever its value.
    r.recording = std::getenv("MAGICBATS_RECORD_REPLAY") != nullptr;
    if (!r.recording) {
        r.golden = read_golden();
        ASSERT_FALSE(r.golden.empty()) << "no recording in " << golden_path;
    }
    r.run();
    // A fatal failure inside run() returns only from run(), so it is checked again here before the
    // results are used.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    // The script must keep covering what it was written for.
    EXPECT_GE(r.seen.hits, 2);
    EXPECT_EQ(r.seen.most_in_flight, ball_count);
    EXPECT_GT(r.seen.lowest_rows, 0);
    EXPECT_GE(r.seen.fired_on_first_frame, 1);
    EXPECT_EQ(r.seen.games, 2);
    // The file is opened only after the whole script has run, so a replay that broke off leaves
    // the previous recording untouched.
    if (r.recording) {
        std::ofstream out(golden_path);
        out << "# Recorded by scripts/record-replay.sh from replay.script; one line per frame.\n";
        for (const frame_record& f : r.records) out << f.text() << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << golden_path;
    } else {
        // Catches a replay that ends too soon, such as 100 frames against 120 recorded; add() has
        // already caught one that runs too long.
        EXPECT_EQ(r.records.size(), r.golden.size()) << "frames replayed against frames recorded";
    }
}
