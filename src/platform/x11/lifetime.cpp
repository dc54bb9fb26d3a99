#include "platform/lifetime.h"

#include <allegro.h>
#include <sys/prctl.h>
#include <xalleg.h>

#include "desktop_pointer.h"
#include "first_connection.h"
#include "input_thread.h"
#include "signal_hold.h"
#include "timer_thread.h"

namespace {

#ifdef MAGICBATS_QUIET_INPUT_THREAD
// An input thread that sleeps until the X server sends something.
int init_library() {
    use_quiet_input_thread();
    const int result = allegro_init();
    if (result == 0) {
        use_quiet_timer_thread();
        use_desktop_pointer();
    }
    return result;
}
#else
// The library's input thread wakes every millisecond to poll but reads its input only every
// 10 ms: coalescing its wake-ups within that costs no input latency.
constexpr long input_thread_slack_ns = 9'000'000;

// The library's own input thread, its wake-ups coalesced: it is started by allegro_init and
// inherits the slack, which is restored before the timer thread starts, so the ticks stay on
// time.
int init_library() {
    const int default_slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, input_thread_slack_ns);
    const int result = allegro_init();
    prctl(PR_SET_TIMERSLACK, static_cast<long>(default_slack));
    if (result == 0) {
        use_quiet_timer_thread();
        use_desktop_pointer();
    }
    return result;
}
#endif

}  // namespace

// allegro_init puts in handlers of its own for the quit signals, which shut the library down
// from inside the signal and abort: they are held back until the game's are back in.
int start_library() {
    // The game has no settings: the library runs on its defaults and never parses an
    // allegro.cfg (a damaged one can hang its parser).
    set_config_file("/dev/null");
    const first_connection display;
    if (display.quit()) return 0;
    const quit_signals_held held;
    return init_library();
}
