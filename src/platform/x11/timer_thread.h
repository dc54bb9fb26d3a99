#pragma once

// The library's timer thread, replaced by one that sleeps until the next timer is due: the
// library's never sleeps longer than 27.46 ms, so a 50 ms tick cost it two wake-ups.

// Hands the library our timer driver; call after allegro_init, before the first timer.
void use_quiet_timer_thread();
