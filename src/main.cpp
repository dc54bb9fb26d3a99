#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "grafika.h"
#include "input.h"
#include "layout.h"
#include "menu.h"
#include "pictures.h"

namespace {

// A closed 0, 1 or 2 would be handed to the next file opened, such as the X connection, and a
// message meant for stderr would then go down it.
void reopen_closed_standard_files() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
}

// Exit, the close button: 0; a quit signal N: 128 + N, as a shell reports it.
int quit_status() { return quit_signal() ? 128 + quit_signal() : 0; }

}  // namespace

int main() {
    reopen_closed_standard_files();
    try {
        // Bad pictures are caught here, before the library's loader could trip over them.
        check_all_pictures();
        grafika_be(window_w, window_h);
        jatekmenu();
    } catch (const std::exception& e) {
        // Shut the window first, so nothing is left frozen on screen while this is written.
        grafika_ki();
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    grafika_ki();
    return quit_status();
}
END_OF_MAIN()
