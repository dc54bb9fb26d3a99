#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "input.h"
#include "platform.h"

namespace {

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_quit_signal(int number) noexcept { request_quit(number); }

}  // namespace

// A closed 0, 1 or 2 would be handed to the next file opened, such as the X connection, and a
// message meant for stderr would then go down it.
void reopen_closed_standard_files() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
}

ignored_signals save_ignored_signals() {
    ignored_signals ignored;
    for (unsigned n = 0; n < std::size(quit_signals); ++n) {
        struct sigaction current {};
        if (sigaction(quit_signals[n], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            ignored.mask |= 1u << n;
    }
    return ignored;
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT, taken over from the library.
void install_quit_signals(ignored_signals ignored_at_start) {
    for (unsigned n = 0; n < std::size(quit_signals); ++n) {
        struct sigaction action {};
        action.sa_handler = (ignored_at_start.mask & 1u << n) ? SIG_IGN : on_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(quit_signals[n], &action, nullptr);
    }
}
