#include "first_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/game_calls.h"
#include "signal_hold.h"

namespace {

constexpr int answer_seconds = 5;

// What the connecting thread and the waiting one share: a thread given up on keeps it alive.
struct attempt {
    int done = eventfd(0, EFD_CLOEXEC);
    std::atomic<Display*> display{nullptr};
    ~attempt() {
        if (done >= 0) close(done);
    }
};

void connect_display(std::shared_ptr<attempt> a) {
    a->display = XOpenDisplay(nullptr);
    const std::uint64_t one = 1;
    // An eventfd counter far from full: the write cannot fail.
    [[maybe_unused]] const ssize_t written = write(a->done, &one, sizeof one);
}

// The connection library writes a server's reason for refusing a client straight to standard
// error; while this lives, it goes down a pipe instead, to be said in the game's one line.
class stderr_caught {
  public:
    stderr_caught() {
        if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0) dup2(ends_[1], STDERR_FILENO);
    }
    ~stderr_caught() {
        restore();
        for (int fd : ends_)
            if (fd >= 0) close(fd);
    }
    stderr_caught(const stderr_caught&) = delete;
    stderr_caught& operator=(const stderr_caught&) = delete;
    // Puts standard error back and returns what was written meanwhile, on one line.
    std::string text() {
        restore();
        std::string all;
        char chunk[256];
        for (ssize_t n; ends_[0] >= 0 && (n = read(ends_[0], chunk, sizeof chunk)) > 0;)
            all.append(chunk, static_cast<std::size_t>(n));
        for (char& c : all)
            if (c == '\n' || c == '\r') c = ' ';
        all.erase(all.find_last_not_of(' ') + 1);
        return all;
    }

  private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
    void restore() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
};

enum class outcome { answered, no_answer, quit };

// The quit signals are held back but while the thread sleeps, so that one that comes at any
// moment ends the wait.
outcome wait_for(const attempt& a, const sigset_t& let_through) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::seconds(answer_seconds);
    for (;;) {
        if (quit_requested()) return outcome::quit;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - clock::now());
        if (left.count() <= 0) return outcome::no_answer;
        const timespec span{static_cast<time_t>(left.count() / 1'000'000'000),
                            static_cast<long>(left.count() % 1'000'000'000)};
        pollfd ready{a.done, POLLIN, 0};
        if (ppoll(&ready, 1, &span, &let_through) > 0) return outcome::answered;
    }
}

}  // namespace

first_connection::first_connection() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    const auto a = std::make_shared<attempt>();
    if (a->done < 0) return;
    stderr_caught caught;
    outcome result;
    {
        // The connecting thread starts with them held: they reach this thread's wait.
        const quit_signals_held held;
        std::thread(connect_display, a).detach();
        result = wait_for(*a, held.mask_before());
    }
    const std::string reason = caught.text();
    const std::string display = std::string("the display ") + name;
    quit_ = result == outcome::quit;
    if (result == outcome::no_answer)
        throw std::runtime_error(display + " did not answer within " +
                                 std::to_string(answer_seconds) + " s");
    if (result != outcome::answered) return;
    display_ = a->display;
    if (!display_ && !reason.empty())
        throw std::runtime_error(display + " refused the connection: " + reason);
}

first_connection::~first_connection() {
    if (display_) XCloseDisplay(display_);
}
