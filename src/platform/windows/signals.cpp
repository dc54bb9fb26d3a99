#include <io.h>
#include <signal.h>
#include <windows.h>

#include <cstdio>

#include "input.h"
#include "platform.h"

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

// Whether the parent started the game with Ctrl-C ignored cannot be asked; the console's own
// setting for its process group still holds.
ignored_signals save_ignored_signals() { return {}; }

void install_quit_signals(ignored_signals) { SetConsoleCtrlHandler(on_console_event, TRUE); }
