#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "grafika.h"
#include "input.h"
#include "layout.h"
#include "menu.h"
#include "pictures.h"
#include "platform.h"

namespace {

void print_usage(FILE* to) {
    std::fprintf(to,
                 "Usage: magicbats [--help | --version | --error-window]\n"
                 "\n"
                 "Magic Bats, a night-time arcade game for the mouse.\n"
                 "  menu      click Start to play, Exit to end\n"
                 "  mouse     moves the wizard up and down; any button casts magic balls\n"
                 "  ESC       ends a game and returns to the menu\n"
                 "\n"
                 "The pictures are read from ./Data when the working directory has that\n"
                 "folder with menuhatter.bmp in it, otherwise from %s.\n"
                 "\n"
                 "--error-window  also shows a fatal error in a message window when standard\n"
                 "                error is not a terminal (the desktop launcher starts it so)\n"
                 "\n"
                 "Exit status: 0 after Exit or the close button; 1 when a picture is missing\n"
                 "or damaged or the display cannot be used; 2 for an unknown argument;\n"
                 "128+N when signal N ended it.\n",
                 MAGICBATS_DATA_DIR);
}

// The only arguments are the two questions; anything else is a mistake.
int answer_arguments(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_usage(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("magicbats %s\n", MAGICBATS_VERSION);
        return 0;
    }
    std::fprintf(stderr, "magicbats: unknown argument '%s'\n", argv[1]);
    print_usage(stderr);
    return 2;
}

// Exit, the close button: 0; a quit signal N: 128 + N, as a shell reports it.
int quit_status() {
    const int signal = quit_signal();
    return signal ? 128 + signal : 0;
}

}  // namespace

int main(int argc, char** argv) {
    reopen_closed_standard_files();
    const bool error_window = argc == 2 && std::strcmp(argv[1], "--error-window") == 0;
    if (argc > 1 && !error_window) return answer_arguments(argc, argv);
    try {
        choose_picture_folder(MAGICBATS_DATA_DIR);
        // Bad pictures are caught here, before the library's loader could trip over them.
        check_all_pictures();
        grafika_be(window_w, window_h);
        jatekmenu();
    } catch (const std::exception& e) {
        // Shut the window first, so nothing is left frozen on screen while this is written.
        grafika_ki();
        std::fprintf(stderr, "error: %s\n", e.what());
        if (error_window) show_error_window(e.what());
        return 1;
    }
    grafika_ki();
    return quit_status();
}
END_OF_MAIN()
