#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform.h"

// The message window is xmessage, and it outlives the game: a grandchild in a session of its
// own, its standard files on /dev/null, so that nothing waits for it and no terminal or pipe is
// held open.
void show_error_window(const std::string& text) {
    if (isatty(STDERR_FILENO) || !std::getenv("DISPLAY")) return;
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            closefrom(3);
            // A text that starts with a letter is never read as one of xmessage's options.
            execlp("xmessage", "xmessage", "-title", "Magic Bats: error", "-center", "-buttons",
                   "OK", "-default", "OK", ("Magic Bats could not go on.\n\n" + text).c_str(),
                   static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}
