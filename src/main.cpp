#include <allegro.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/views.h"
#include "file_names.h"
#include "input.h"
#include "layout.h"
#include "menu.h"
#include "pictures.h"
#include "platform/desktop.h"
#include "platform/signals.h"
#include "settings.h"

namespace {

std::string remembered_in() {
    const std::filesystem::path file = settings_file();
    return file.empty() ? std::string("nowhere: ") + no_settings_folder() : file_name(file);
}

void print_usage(FILE* to) {
    std::fprintf(to,
                 "Usage: magicbats [--fullscreen] [--scale N] [--error-window]\n"
                 "       magicbats -h | --help | --version\n"
                 "\n"
                 "Magic Bats, a night-time arcade game for the mouse.\n"
                 "  menu      click Start to play, Exit to end\n"
                 "  mouse     moves the wizard up and down; any button casts magic balls\n"
                 "  ESC       ends a game and returns to the menu\n"
                 "  F11       switches between the window and full screen, at any moment\n"
                 "\n"
                 "  --fullscreen    start in full screen: the picture as large as the screen\n"
                 "                  allows, its proportions kept; the screen's mode is unchanged\n"
                 "  --scale N       a window N times the 800 x 600 picture, N from 1 to 4 with\n"
                 "                  up to two decimals (1.5 is 1200 x 900); the largest that\n"
                 "                  fits when the screen is smaller\n"
                 "  --error-window  also shows a fatal error in a message window when standard\n"
                 "                  error is not a terminal (the desktop launcher starts it so)\n"
                 "\n"
                 "F11's choice and the window's scale and size are remembered in\n"
                 "%s\n"
                 "(%s);\n"
                 "--fullscreen and --scale win over it and are not written to it.\n"
                 "\n"
                 "The pictures are read from ./Data when the working directory has that\n"
                 "folder with menuhatter.bmp in it, otherwise from %s.\n"
                 "\n"
                 "Exit status: 0 after Exit or the close button; 1 when a picture is missing\n"
                 "or damaged or the display cannot be used; 2 for an unknown argument or a\n"
                 "bad value; "
                 "128+N when signal N ended it.\n",
                 remembered_in().c_str(), settings_folder_rule(),
                 installed_picture_folder(MAGICBATS_DATA_DIR).c_str());
}

int bad_argument(const std::string& what) {
    std::fprintf(stderr, "magicbats: %s\n", what.c_str());
    print_usage(stderr);
    return 2;
}

// What the command line asks for; a status of 0 or more when it is already answered.
struct request {
    display_choice display;
    bool error_window = error_window_by_default();
    int status = -1;
};

// --help (or -h) and --version, the questions: answered only when asked alone.
bool is_question(const std::string& a) { return a == "--help" || a == "-h" || a == "--version"; }

int answer(const std::string& question) {
    if (question == "--version") {
        std::printf("magicbats %s\n", MAGICBATS_VERSION);
    } else {
        print_usage(stdout);
    }
    return 0;
}

// The display options combine; a question stands alone. An argument the game does not know is
// named first, wherever it stands.
request read_arguments(int argc, char** argv) {
    request r;
    const char* question = nullptr;
    for (int n = 1; n < argc && r.status < 0; ++n) {
        const std::string a = argv[n];
        if (is_question(a)) {
            if (!question) question = argv[n];
        } else if (a == "--error-window") {
            r.error_window = true;
        } else if (a == "--fullscreen") {
            r.display.fullscreen = true;
        } else if (a == "--scale" || a.starts_with("--scale=")) {
            const char* value = a != "--scale" ? argv[n] + 8 : n + 1 < argc ? argv[++n] : "";
            const std::optional<int> scale = read_scale(value);
            if (scale) {
                r.display.scale = *scale;
                r.display.scale_asked = true;
            } else {
                r.status = bad_argument("--scale takes a number from 1 to 4 such as 1.5, not '" +
                                        std::string(value) + "'");
            }
        } else {
            r.status = bad_argument("unknown argument '" + a + "'");
        }
    }
    if (r.status < 0 && question) {
        r.status = argc == 2 ? answer(question)
                             : bad_argument(std::string(question) +
                                            " is answered only alone, without other arguments");
    }
    return r;
}

// The file the choices are kept in, what it held, and whether saving has failed already (said
// once a run).
std::filesystem::path saved_in;
std::optional<settings> saved;
bool saving_failed = false;

void remember(bool fullscreen) {
    if (!saved || saving_failed) return;
    saved->fullscreen = fullscreen;
    saving_failed = !write_settings(saved_in, *saved);
}

void remember_window(int w, int h) {
    if (!saved || saving_failed) return;
    saved->window = window_size{w, h};
    saving_failed = !write_settings(saved_in, *saved);
}

// The command line wins: --scale alone asks for a window, --fullscreen for full screen; the file
// fills in what it does not say. An unreadable file is left as it is.
display_choice with_settings(display_choice display) {
    saved_in = settings_file();
    if (saved_in.empty()) return display;
    saved = read_settings(saved_in);
    if (!saved) return display;
    if (!display.scale_asked && saved->scale) display.scale = *saved->scale;
    if (!display.scale_asked && saved->window) {
        display.window_w = saved->window->w;
        display.window_h = saved->window->h;
    }
    if (!display.scale_asked && !display.fullscreen && saved->fullscreen)
        display.fullscreen = *saved->fullscreen;
    display.remember = remember;
    display.remember_window = remember_window;
    return display;
}

// Exit, the close button: 0; a quit signal N: 128 + N, as a shell reports it.
int quit_status() {
    const int signal = quit_signal();
    return signal ? 128 + signal : 0;
}

}  // namespace

int main(int argc, char** argv) {
    take_quit_signals();
    reopen_closed_standard_files();
    // The error window, started by a game that could not go on.
    if (run_as_error_window(argc, argv)) return quit_status();
    const request asked = read_arguments(argc, argv);
    if (asked.status >= 0) return asked.status;
    try {
        choose_picture_folder(installed_picture_folder(MAGICBATS_DATA_DIR));
        // Bad pictures are caught here, before the library's loader could trip over them.
        check_all_pictures();
        // A quit asked during start-up skips what is left of it.
        if (!quit_requested()) start_graphics(picture_w, picture_h, with_settings(asked.display));
        if (!quit_requested()) run_menu();
    } catch (const std::exception& e) {
        // Shut the window first, so nothing is left frozen on screen while this is written.
        stop_graphics();
        std::fprintf(stderr, "error: %s\n", e.what());
        if (asked.error_window) show_error_window(e.what());
        return 1;
    }
    stop_graphics();
    return quit_status();
}
END_OF_MAIN()
