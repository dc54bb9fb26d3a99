#include "platform/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/game_calls.h"
#include "signal_hold.h"

namespace {

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_quit_signal(int number) noexcept { request_quit(number); }

// Which quit signals the parent ignored, read at the first call: before anything of ours or the
// library's has replaced them.
unsigned ignored_at_start() {
    static const unsigned mask = [] {
        unsigned ignored = 0;
        for (unsigned n = 0; n < std::size(quit_signals); ++n) {
            struct sigaction current {};
            if (sigaction(quit_signals[n], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                ignored |= 1u << n;
        }
        return ignored;
    }();
    return mask;
}

sigset_t quit_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : quit_signals) sigaddset(&set, s);
    return set;
}

}  // namespace

// A closed 0, 1 or 2 would be handed to the next file opened, such as the X connection, and a
// message meant for stderr would then go down it.
void reopen_closed_standard_files() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT.
void take_quit_signals() {
    const unsigned ignored = ignored_at_start();
    for (unsigned n = 0; n < std::size(quit_signals); ++n) {
        struct sigaction action {};
        action.sa_handler = (ignored & 1u << n) ? SIG_IGN : on_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(quit_signals[n], &action, nullptr);
    }
}

// Read before the first hold, so that what the parent ignored is known before anything changes.
quit_signals_held::quit_signals_held() {
    ignored_at_start();
    const sigset_t quit = quit_signal_set();
    pthread_sigmask(SIG_BLOCK, &quit, &before_);
}

quit_signals_held::~quit_signals_held() {
    take_quit_signals();
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
