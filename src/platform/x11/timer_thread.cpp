#include "timer_thread.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <span>

// The driver keeps the library's queue (_timer_queue) and its handler (_handle_timer_tick: the
// callbacks, their catch-up after a late wake-up, the retrace count), and its contract: a
// callback may install or remove timers, and once remove_int returns the callback is neither
// running nor called again. Only the sleep differs: until the next entry is due, or the queue
// changes.
namespace {

using clock = std::chrono::steady_clock;
constexpr long long ns_per_second = 1'000'000'000;
constexpr long long units_per_second = TIMERS_PER_SECOND;

// Held while the handler runs the callbacks, and by every change of the queue. Recursive, as
// the library's timer lock is: a callback may install or remove a timer.
std::recursive_mutex queue_lock;
std::condition_variable_any queue_changed;
pthread_t thread;
bool running = false;
clock::time_point started;
long long handled = 0;  // timer units from `started` to the handler's last run

// Whole timer units, counted from `started`: no drift from rounding each sleep.
long long units_at(clock::time_point t) {
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - started).count();
    return ns / ns_per_second * units_per_second +
           ns % ns_per_second * units_per_second / ns_per_second;
}

// The first moment at which `units` have passed since `started`.
clock::time_point time_of(long long units) {
    const long long rest = units % units_per_second * ns_per_second;
    const long long ns =
        units / units_per_second * ns_per_second + (rest + units_per_second - 1) / units_per_second;
    return started + std::chrono::nanoseconds(ns);
}

// The library declares its queue without its size.
std::span<TIMER_QUEUE> queue() { return {_timer_queue, MAX_TIMERS}; }

bool active(const TIMER_QUEUE& entry) {
    return (entry.proc || entry.param_proc) && entry.speed > 0;
}

// Timer units from the handler's last run to the next entry due; -1 when none is.
long long next_due() {
    long long next = -1;
    for (const TIMER_QUEUE& entry : queue()) {
        if (active(entry) && (next < 0 || entry.counter < next)) next = entry.counter;
    }
    return next;
}

// The handler takes the time passed as an int: a long sleep is handed over in parts.
void run_handler(long long now) {
    long long passed = now - handled;
    handled = now;
    do {
        const long long part = passed < INT_MAX ? passed : INT_MAX;
        _handle_timer_tick(static_cast<int>(part));
        passed -= part;
    } while (passed > 0);
}

void* thread_main(void*) {
    // Signals go to the main thread, as with the library's own timer thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(queue_lock);
    while (running) {
        run_handler(units_at(clock::now()));
        const long long due = next_due();
        if (due < 0)
            queue_changed.wait(lock);
        else
            queue_changed.wait_until(lock, time_of(handled + due));
    }
    return nullptr;
}

int start_thread() {
    std::lock_guard lock(queue_lock);
    started = clock::now();
    handled = 0;
    running = true;
    if (pthread_create(&thread, nullptr, thread_main, nullptr) == 0) {
        // Named for scripts/measure-cpu.sh, which counts its wake-ups apart.
        pthread_setname_np(thread, "timer");
        return 0;
    }
    running = false;
    return -1;
}

void stop_thread() {
    {
        std::lock_guard lock(queue_lock);
        if (!running) return;
        running = false;
        queue_changed.notify_one();
    }
    pthread_join(thread, nullptr);
}

// The entry of proc (or of param_proc with param), else a free one; nullptr when the queue is
// full.
TIMER_QUEUE* entry_for(void (*proc)(), void (*param_proc)(void*), void* param) {
    for (TIMER_QUEUE& entry : queue()) {
        if (proc ? entry.proc == proc : entry.param_proc == param_proc && entry.param == param)
            return &entry;
    }
    for (TIMER_QUEUE& entry : queue()) {
        if (!entry.proc && !entry.param_proc) return &entry;
    }
    return nullptr;
}

// As the library does: a callback installed again keeps its phase at its new speed; a new one
// is first due `speed` from now (counters count from the handler's last run).
int add_entry(void (*proc)(), void (*param_proc)(void*), void* param, long speed) {
    std::lock_guard lock(queue_lock);
    TIMER_QUEUE* entry = entry_for(proc, param_proc, param);
    if (!entry) return -1;
    if (entry->proc || entry->param_proc) {
        entry->counter += speed - entry->speed;
    } else {
        *entry = TIMER_QUEUE{proc, param_proc, param, 0, 0};
        entry->counter = speed + (running ? units_at(clock::now()) - handled : 0);
    }
    entry->speed = speed;
    queue_changed.notify_one();
    return 0;
}

void remove_entry(void (*proc)(), void (*param_proc)(void*), void* param) {
    std::lock_guard lock(queue_lock);
    for (TIMER_QUEUE& entry : queue()) {
        if (proc ? entry.proc == proc : entry.param_proc == param_proc && entry.param == param) {
            entry = TIMER_QUEUE{};
            queue_changed.notify_one();
            return;
        }
    }
}

int add_callback(void (*proc)(), long speed) { return add_entry(proc, nullptr, nullptr, speed); }

void remove_callback(void (*proc)()) { remove_entry(proc, nullptr, nullptr); }

int add_param_callback(void (*proc)(void*), void* param, long speed) {
    return add_entry(nullptr, proc, param, speed);
}

void remove_param_callback(void (*proc)(void*), void* param) { remove_entry(nullptr, proc, param); }

constexpr int driver_id = AL_ID('Q', 'T', 'M', 'R');

TIMER_DRIVER quiet_timer = {driver_id,
                            empty_string,
                            empty_string,
                            "Timer thread that sleeps until a timer is due",
                            start_thread,
                            stop_thread,
                            add_callback,
                            remove_callback,
                            add_param_callback,
                            remove_param_callback,
                            nullptr,
                            nullptr,
                            _unix_rest};

_DRIVER_INFO timer_drivers[] = {{driver_id, &quiet_timer, TRUE}, {0, nullptr, 0}};

_DRIVER_INFO* our_timer_drivers() { return timer_drivers; }

}  // namespace

void use_quiet_timer_thread() { system_driver->timer_drivers = our_timer_drivers; }
