/*
 * Counts the opens in one folder by draining inotify events from a non-blocking descriptor that
 * the object owns. Events queue from construction on, so count() also reports opens made before it
 * was called, unless forget_so_far() emptied the queue first.
 */
#include "open_counter.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "wait.h"

using namespace std::chrono_literals;

open_counter::open_counter(const std::filesystem::path& folder)
    : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
}

open_counter::~open_counter() { close(fd_); }

int open_counter::count(std::chrono::milliseconds span, bool stop_at_first) {
    const auto end = std::chrono::steady_clock::now() + span;
    int opens = 0;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        pollfd ready{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        // The cast drops fractions: with 0.4 ms left the timeout would be 0 and the loop would
        // spin, hence the added 1.
        if (poll(&ready, 1, static_cast<int>(left.count()) + 1) != 1) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t got = read(fd_, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            opens += (e->mask & IN_OPEN) != 0;
            // Events vary in size, as len bytes of name follow each header.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        if (stop_at_first && opens > 0) break;
    }
    return opens;
}

void open_counter::forget_so_far() {
    alignas(inotify_event) char events[4096];
    // An empty queue makes read return -1 instead of blocking, which ends the loop.
    while (read(fd_, events, sizeof events) > 0) {
    }
}

bool open_counter::quiet(std::chrono::milliseconds timeout) {
    return within([&] { return count(300ms, true) == 0; }, timeout);
}
