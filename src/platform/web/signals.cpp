#include "platform/signals.h"

// A page has no signals: the browser ends it with its tab.
void take_quit_signals() {}

// The page's standard output and error are its console: never closed.
void reopen_closed_standard_files() {}
