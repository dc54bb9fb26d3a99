#include "error_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform.h"

// The window is this program again, `--show-error TEXT`, and it outlives the game: a grandchild
// in a session of its own, its standard files on /dev/null and its folder the root, so that
// nothing waits for it and no terminal, pipe or mount is held. The text is the one argument
// after the hidden one, never seen by a shell or read as an option. Only calls that are safe
// after a fork run in the children.
void show_error_window(const std::string& text) {
    if (isatty(STDERR_FILENO) || !std::getenv("DISPLAY")) return;
    const char* const argv[] = {"magicbats", show_error_argument, text.c_str(), nullptr};
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            closefrom(3);
            if (chdir("/") != 0) _exit(1);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execv("/proc/self/exe", const_cast<char* const*>(argv));
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A launcher asks for the window (--error-window); a terminal shows the line.
bool error_window_by_default() { return false; }
