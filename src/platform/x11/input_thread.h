#pragma once

// The library's input thread, replaced by one that sleeps on the X connection: it runs the
// library's X handler only when the server has sent something, instead of every 10 ms.

// Hands the library our manager of its background thread; call before allegro_init.
void use_quiet_input_thread();

// Wakes the input thread when the calling thread's own X calls read events into the queue it
// would otherwise sleep past. Call under the library's X lock.
void hand_queued_events_to_input_thread();
