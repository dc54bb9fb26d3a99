#include <allegro.h>

#include "platform.h"

// The library starts on its defaults: the page has no allegro.cfg, and none is looked for.
int start_library() {
    set_config_file("/dev/null");
    return allegro_init();
}

// A page has no signals: the browser ends it with its tab.
void take_quit_signals() {}

// The page's standard output and error are its console: never closed.
void reopen_closed_standard_files() {}

// The canvas cannot be taken away from the page; a lost canvas is shown again by the page.
void install_lost_display_handlers() {}
