#pragma once

#include <signal.h>

// Holds the quit signals back on this thread, and on the threads it starts meanwhile, while it
// lives; then takes them over again from whatever handlers were put in meanwhile (the library's),
// and a signal that came in between is handled by the game's own handler.
class quit_signals_held {
  public:
    quit_signals_held();
    ~quit_signals_held();
    quit_signals_held(const quit_signals_held&) = delete;
    quit_signals_held& operator=(const quit_signals_held&) = delete;
    // The thread's signal mask from before the hold, for a wait that lets them in (ppoll).
    const sigset_t& mask_before() const { return before_; }

  private:
    sigset_t before_;
};
