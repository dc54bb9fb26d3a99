#include "platform/signals.h"

#include <allegro.h>
#include <io.h>
#include <signal.h>
#include <winalleg.h>

#include <cstdio>

#include "platform/game_calls.h"

namespace {

// Ctrl-C and Ctrl-Break in the console the game was started from; on the console's own thread.
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT) request_quit(SIGINT);
    if (event == CTRL_BREAK_EVENT) request_quit(SIGBREAK);
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

// A program started without a console, or with a standard file closed, has no file behind that
// number: the C library could hand the number to the next file the game opens, and a message
// for stderr would go into it.
void reopen_closed_standard_files() {
    FILE* const streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) < 0) std::freopen("NUL", fd == 0 ? "r" : "w", streams[fd]);
    }
}

// A console's Ctrl-C reaches the game as SIGINT would on Linux: the loops end and the status
// is 128 + 2. Windows has no signal to ignore at start, so there is nothing to keep.
void take_quit_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }
