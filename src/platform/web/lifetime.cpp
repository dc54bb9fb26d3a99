#include "platform/lifetime.h"

#include <allegro.h>

// The library starts on its defaults: the page has no allegro.cfg, and none is looked for.
int start_library() {
    set_config_file("/dev/null");
    return allegro_init();
}
