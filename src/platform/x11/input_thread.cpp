#include "input_thread.h"

#include <allegro.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <xalleg.h>

#include <atomic>

// The library's own manager wakes every millisecond and runs its functions every 10 ms; the X
// handler it runs ends in XSync, a round trip that wakes the server too. This one keeps its
// contract (the same functions, the same interrupt lock) and sleeps in poll() instead.
namespace {

constexpr int max_funcs = 16;

bg_func funcs[max_funcs];
int func_count = 0;  // highest used entry + 1
pthread_t thread;
std::atomic<bool> running{false};
pthread_mutex_t cli_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t cli_cond = PTHREAD_COND_INITIALIZER;
int cli_count = 0;
int wake_pipe[2] = {-1, -1};
// Set while this thread holds cli_mutex: what it calls then (the X handler, or Xlib ending the
// program on a lost connection, whose exit unregisters the handler) must not lock again.
thread_local bool holding_lock = false;

bool on_input_thread() { return running && pthread_equal(pthread_self(), thread); }

void wake() {
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Called with cli_mutex held: the X connection stays open while its handler is registered.
bool display_in_use() { return func_count > 0 && _xwin.display; }

bool events_already_queued() {
    XLOCK();
    const bool queued = XEventsQueued(_xwin.display, QueuedAfterReading) > 0;
    XUNLOCK();
    return queued;
}

void run_funcs() {
    for (int n = 0; n < func_count; ++n)
        if (funcs[n]) funcs[n](1);
}

// Waits until the library has interrupts enabled, as its own manager does.
void lock_when_enabled() {
    pthread_mutex_lock(&cli_mutex);
    while (cli_count > 0) pthread_cond_wait(&cli_cond, &cli_mutex);
    holding_lock = true;
}

void unlock() {
    holding_lock = false;
    pthread_mutex_unlock(&cli_mutex);
}

// Sleeps until the server sends something, the queue needs handling, or the pipe is written.
void wait_and_run() {
    lock_when_enabled();
    const bool display = display_in_use();
    const int fd = display ? ConnectionNumber(_xwin.display) : -1;
    const bool queued = display && events_already_queued();
    // While the pointer is in the library's warped mode, its handler counts its own 10 ms calls
    // to leave that mode: it runs on that beat then, as under the library's manager.
    const int timeout_ms = display && _xwin.mouse_warped ? 10 : -1;
    unlock();
    pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
    // A connection that hung up or failed goes to the handler too, so that Xlib reports it.
    const int ready = queued ? 1 : poll(fds, display ? 2 : 1, timeout_ms);
    if (ready < 0) return;
    if (fds[0].revents) drain_wake_pipe();
    if (!queued && !fds[1].revents && !(ready == 0 && timeout_ms > 0)) return;
    lock_when_enabled();
    if (display_in_use()) run_funcs();
    unlock();
}

void* thread_main(void*) {
    // Signals go to the main thread, as with the library's own manager.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (running) wait_and_run();
    return nullptr;
}

int manager_init() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    func_count = 0;
    cli_count = 0;
    running = true;
    if (pthread_create(&thread, nullptr, thread_main, nullptr) == 0) return 0;
    running = false;
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    return -1;
}

// The exit that Xlib's lost-connection handler starts runs on this thread: no join then.
void manager_exit() {
    if (!running) return;
    const bool self = on_input_thread();
    running = false;
    wake();
    if (!self) pthread_join(thread, nullptr);
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
}

void disable_interrupts() {
    if (holding_lock) {
        ++cli_count;
        return;
    }
    pthread_mutex_lock(&cli_mutex);
    ++cli_count;
    pthread_mutex_unlock(&cli_mutex);
}

void enable_interrupts() {
    if (holding_lock) {
        --cli_count;
        return;
    }
    pthread_mutex_lock(&cli_mutex);
    if (--cli_count == 0) pthread_cond_signal(&cli_cond);
    pthread_mutex_unlock(&cli_mutex);
}

int interrupts_disabled() { return cli_count; }

int add_func(bg_func f) {
    int n = 0;
    while (n < max_funcs && funcs[n]) ++n;
    if (n == max_funcs) return -1;
    funcs[n] = f;
    if (n == func_count) ++func_count;
    return 0;
}

int remove_func(bg_func f) {
    int n = 0;
    while (n < func_count && funcs[n] != f) ++n;
    if (n == func_count) return -1;
    funcs[n] = nullptr;
    while (func_count > 0 && !funcs[func_count - 1]) --func_count;
    return 0;
}

// The pipe tells the thread that the set of functions, and so the connection, changed.
int register_func(bg_func f) {
    pthread_mutex_lock(&cli_mutex);
    const int result = add_func(f);
    pthread_mutex_unlock(&cli_mutex);
    wake();
    return result;
}

// The library's X handler, running on this thread, may end the program and so unregister
// itself: the lock is already held then.
int unregister_func(bg_func f) {
    if (holding_lock) return remove_func(f);
    pthread_mutex_lock(&cli_mutex);
    const int result = remove_func(f);
    pthread_mutex_unlock(&cli_mutex);
    wake();
    return result;
}

}  // namespace

void use_quiet_input_thread() {
    _bg_man_pthreads = bg_manager{1,
                                  manager_init,
                                  manager_exit,
                                  register_func,
                                  unregister_func,
                                  enable_interrupts,
                                  disable_interrupts,
                                  interrupts_disabled};
}

void hand_queued_events_to_input_thread() {
    if (running && _xwin.display && XEventsQueued(_xwin.display, QueuedAfterReading) > 0) wake();
}
