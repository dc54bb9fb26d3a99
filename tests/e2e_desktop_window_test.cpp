// End to end, the game's window as the desktop sees it: the desktop's own pointer over it in
// every mode, the process and machine it names, and the error window of the game's own that a
// failed start shows when the launcher asks.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"
#include "image.h"
#include "places.h"
#include "platform/x11/error_window.h"
#include "private_display.h"
#include "temp_folder.h"
#include "x11.h"

// After the tests' own headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <allegro.h>

namespace fs = std::filesystem;

namespace {

std::string id(unsigned long window) { return std::to_string(window); }

// What a command prints on standard output.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char chunk[256];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
            out.append(chunk, got);
        pclose(p);
    }
    return out;
}

// A pointer theme of the test's own in its temporary folder: left_ptr in two sizes, each one
// plain colour, so that the pointer read back from the server says which size was chosen.
struct theme_size {
    int px;
    std::uint32_t colour;
};
constexpr theme_size theme_sizes[] = {{24, 0x2a7fd4}, {48, 0xd4582a}};

class pointer_theme {
  public:
    pointer_theme() {
        const fs::path cursors = folder_.path() / "icons" / name / "cursors";
        fs::create_directories(cursors);
        std::string config;
        for (const theme_size& s : theme_sizes) {
            const fs::path png = folder_.path() / (std::to_string(s.px) + ".png");
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%06x", s.colour);
            run("convert -size " + std::to_string(s.px) + "x" + std::to_string(s.px) +
                " 'xc:" + colour + "' 'PNG32:" + png.string() + "'");
            config += std::to_string(s.px) + " 2 2 " + png.string() + "\n";
        }
        const fs::path list = folder_.path() / "left_ptr.cfg";
        write_file(list, config);
        run("xcursorgen '" + list.string() + "' '" + (cursors / "left_ptr").string() + "'");
    }
    // The game's environment that chooses it, at a size unless 0, as Xcursor reads it.
    std::vector<std::pair<std::string, std::string>> variables(int size) const {
        std::vector<std::pair<std::string, std::string>> v = {
            {"XCURSOR_PATH", (folder_.path() / "icons").string()}, {"XCURSOR_THEME", name}};
        if (size) v.emplace_back("XCURSOR_SIZE", std::to_string(size));
        return v;
    }

  private:
    static constexpr const char* name = "magicbats-test";
    temp_folder folder_{"pointer-theme"};

    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }
};

// The pointer's picture as the X server shows it now, as 0xAARRGGBB.
struct pointer_picture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
};
pointer_picture pointer_now() {
    pointer_picture p;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return p;
    if (XFixesCursorImage* c = XFixesGetCursorImage(x)) {
        p.w = c->width;
        p.h = c->height;
        for (int n = 0; n < p.w * p.h; ++n)
            p.px.push_back(static_cast<std::uint32_t>(c->pixels[n]));
        XFree(c);
    }
    XCloseDisplay(x);
    return p;
}

// Whether the pointer is the theme's left_ptr at that size: every pixel its opaque colour.
bool is_theme_pointer(const pointer_picture& p, const theme_size& s) {
    if (p.w != s.px || p.h != s.px) return false;
    for (std::uint32_t px : p.px)
        if (px != (0xff000000u | s.colour)) return false;
    return true;
}

// The window once the window manager (if any) shows it, the pointer moved over it.
unsigned long pointed_window() {
    const unsigned long w = wait_for_window("Magic Bats", patience.count());
    if (!w || !within([&] { return viewable(w); })) return 0;
    const placement p = placement_of(w);
    xdotool("mousemove --window " + id(w) + " " + std::to_string(p.w / 3) + " " +
            std::to_string(p.h / 3));
    return w;
}

// F11, and the window again once it covers the screen.
unsigned long switched_to_full_screen(unsigned long w) {
    if (!key_to(w, "F11")) return 0;
    if (!within([&] { return placement_of(w) == screen_of_display(); })) return 0;
    return pointed_window();
}

}  // namespace

TEST(desktop_window, the_pointer_over_it_is_the_themes_at_the_themes_size_in_every_mode) {
    // The size asked for (0: none, Xcursor then takes a 48th of the 2160 rows, 45, and the
    // nearest the theme has) and the one the theme has for it.
    const struct {
        const char* what;
        int asked;
        const theme_size& shown;
        std::vector<std::string> args;
        bool full_screen_by_f11;
    } cases[] = {
        {"a window, size 24", 24, theme_sizes[0], {}, false},
        {"a window, size 48", 48, theme_sizes[1], {}, false},
        {"a window twice as large", 48, theme_sizes[1], {"--scale", "2"}, false},
        {"full screen", 48, theme_sizes[1], {"--fullscreen"}, false},
        {"full screen, no size asked", 0, theme_sizes[1], {"--fullscreen"}, false},
        {"full screen after F11, a new window", 24, theme_sizes[0], {}, true},
    };
    const pointer_theme theme;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        private_display display(window_manager::openbox, {3840, 2160});
        game_process game(launch{.args = c.args, .variables = theme.variables(c.asked)});
        unsigned long w = pointed_window();
        ASSERT_NE(w, 0u);
        if (c.full_screen_by_f11) {
            ASSERT_NE(w = switched_to_full_screen(w), 0u);
        }
        pointer_picture seen;
        EXPECT_TRUE(within([&] { return is_theme_pointer(seen = pointer_now(), c.shown); }))
            << "the pointer over the window is " << seen.w << " x " << seen.h;
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
    }
}

TEST(desktop_window, it_names_the_games_process_and_machine_also_after_f11) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    for (window_manager manager :
         {window_manager::none, window_manager::openbox, window_manager::icewm}) {
        // Under a window manager, after F11 made it a new window over the whole screen.
        const bool after_f11 = manager != window_manager::none;
        SCOPED_TRACE(name_of(manager));
        private_display display(manager);
        game_process game;
        unsigned long w = pointed_window();
        ASSERT_NE(w, 0u);
        if (after_f11) {
            ASSERT_NE(w = switched_to_full_screen(w), 0u);
        }
        EXPECT_EQ(output_of("xdotool getwindowpid " + id(w)), std::to_string(game.pid()) + "\n");
        EXPECT_EQ(output_of("xprop -id " + id(w) + " WM_CLIENT_MACHINE"),
                  "WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\"\n");
        send_close_request(w);
        EXPECT_EQ(game.wait_exit(), 0);
    }
}

namespace {

// A text in the library's own font, each pixel a block of scale x scale: where its glyphs set a
// pixel.
struct text_shape {
    int w = 0, h = 0;
    std::vector<bool> set;
};
text_shape in_library_font(const std::string& text, int scale) {
    static const bool started = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    text_shape t;
    BITMAP* b =
        started ? create_bitmap_ex(8, text_length(font, text.c_str()), text_height(font)) : nullptr;
    if (!b) return t;
    clear_to_color(b, 0);
    textout_ex(b, font, text.c_str(), 0, 0, 1, -1);
    t.w = b->w * scale;
    t.h = b->h * scale;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) t.set.push_back(getpixel(b, x / scale, y / scale) != 0);
    destroy_bitmap(b);
    return t;
}

// Whether the text stands somewhere on the shot in one colour: every pixel its glyphs set is
// that colour, and no other pixel of its box is.
bool text_at(const image& shot, const text_shape& t, int x0, int y0) {
    std::uint32_t ink = 0;
    bool inked = false;
    for (int y = 0; y < t.h; ++y) {
        for (int x = 0; x < t.w; ++x) {
            if (!t.set[y * t.w + x]) continue;
            const std::uint32_t p = shot.at(x0 + x, y0 + y);
            if (inked && p != ink) return false;
            ink = p;
            inked = true;
        }
    }
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x)
            if (!t.set[y * t.w + x] && shot.at(x0 + x, y0 + y) == ink) return false;
    return inked;
}
bool shows_text(const image& shot, const std::string& text, int scale) {
    const text_shape t = in_library_font(text, scale);
    for (int y = 0; y + t.h <= shot.h; ++y)
        for (int x = 0; x + t.w <= shot.w; ++x)
            if (text_at(shot, t, x, y)) return true;
    return false;
}

// Takes in the orphans among this process's descendants for the life of the object, so that
// the error window, which the game leaves behind on purpose, can be waited for; one still
// running at the end is killed.
class adopted_window_process {
  public:
    adopted_window_process() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~adopted_window_process() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    adopted_window_process(const adopted_window_process&) = delete;
    adopted_window_process& operator=(const adopted_window_process&) = delete;
    // The process behind the window, by its _NET_WM_PID.
    bool adopt(unsigned long window) {
        const std::vector<unsigned long> pid = cardinal_property(window, "_NET_WM_PID");
        if (pid.size() == 1) pid_ = static_cast<pid_t>(pid[0]);
        return pid_ > 0;
    }
    // Its exit status, or -1 while it runs.
    int wait_exit() {
        within([&] {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 256;
            return status_ >= 0;
        });
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace

// The desktop's declared scale, whole or rounded, shows the window that many times as large (as
// the monitor holds); a quit signal ends it as it ends the game.
TEST(desktop_window, a_failure_shows_its_message_in_a_window_of_the_games_own_until_closed) {
    const struct {
        const char* what;
        void (*close)(unsigned long window, int scale);
        const char* gdk_scale;  // or none
        const char* resources;  // the server's, as xrdb sets them
        int scale;              // shown
        int status;
    } ways[] = {
        {"Enter", [](unsigned long w, int) { key_to(w, "Return"); }, nullptr, "", 1, 0},
        {"Escape, GDK_SCALE 2", [](unsigned long w, int) { key_to(w, "Escape"); }, "2", "", 2, 0},
        {"a click on OK, Xft.dpi 192",
         [](unsigned long w, int scale) {
             const placement p = placement_of(w);
             xdotool("mousemove --window " + id(w) + " " + std::to_string(p.w / 2) + " " +
                     std::to_string(p.h - (ok_button_foot + ok_button_h / 2) * scale) + " click 1");
         },
         nullptr, "Xft.dpi: 192", 2, 0},
        {"the close button, GDK_SCALE 1.5 rounded to 2",
         [](unsigned long w, int) { send_close_request(w); }, "1.5", "", 2, 0},
        {"GDK_SCALE 4, more than the 1024 x 768 screen holds",
         [](unsigned long w, int) { key_to(w, "Return"); }, "4", "", 2, 0},
        {"SIGTERM",
         [](unsigned long w, int) {
             kill(static_cast<pid_t>(cardinal_property(w, "_NET_WM_PID").at(0)), SIGTERM);
         },
         nullptr, "", 1, 128 + SIGTERM},
    };
    const std::string missing = frame_file(wizard_frames, wizard_frames.frames / 2 + 1);
    const std::string message = "cannot read Data/" + missing + ": file is missing";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        private_display display(window_manager::none, {1024, 768});
        if (*way.resources) {
            ASSERT_EQ(
                std::system(
                    ("echo '" + std::string(way.resources) + "' | xrdb -nocpp -merge").c_str()),
                0);
        }
        scratch_dir dir;
        fs::remove(dir.path / "Data" / missing);
        // Nothing on the path: no xmessage, nor any other program, to show it with.
        temp_folder empty{"no-programs"};
        launch how{.cwd = dir.path,
                   .args = {"--error-window"},
                   .variables = {{"PATH", empty.path().string()}}};
        if (way.gdk_scale) how.variables.emplace_back("GDK_SCALE", way.gdk_scale);
        adopted_window_process shown;
        game_process game(how);
        EXPECT_EQ(game.wait_exit(), 1) << "the game ends at once, the window shown or not";
        EXPECT_EQ(game.errors(), "error: " + message + "\n");
        const unsigned long w = wait_for_window("Magic Bats: error", patience.count());
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(shown.adopt(w));
        const placement p = placement_of(w);
        EXPECT_EQ(p.w, error_window_w * way.scale);
        EXPECT_TRUE(within([&] {
            const image shot = capture(w, 0, 0, p.w, p.h);
            return shows_text(shot, "Magic Bats could not go on.", way.scale) &&
                   shows_text(shot, message, way.scale) && shows_text(shot, "OK", way.scale);
        }));
        // Keys go to the window under the pointer when no window manager gives the focus.
        xdotool("mousemove --window " + id(w) + " 10 10");
        way.close(w, way.scale);
        EXPECT_EQ(shown.wait_exit(), way.status);
        EXPECT_EQ(wait_for_window("Magic Bats: error", 0), 0u);
    }
}
