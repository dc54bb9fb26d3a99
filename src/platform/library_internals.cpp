#include "library_internals.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

// The pointer timer is the one entry of the library's timer queue at 10 ms: the game's own
// timers run at 50 and 100 ms, a platform's render timer (Windows' GDI) at 14.
void remove_library_pointer_timer() {
    for (int n = 0; n < MAX_TIMERS; ++n) {
        const TIMER_QUEUE& entry = _timer_queue[n];
        if (entry.proc && entry.speed == MSEC_TO_TIMER(10)) return remove_int(entry.proc);
    }
}

bool library_pointer_shown() { return _mouse_screen != nullptr; }
