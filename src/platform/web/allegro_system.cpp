#include <emscripten.h>

#include <cstdio>

#include "web.h"

// The library's system driver for a web page. There is one thread: the mutexes the library's
// timer queue takes have nothing to hold off, and the drivers below are the page's own.

namespace {

int mutex_token;

void* create_mutex() { return &mutex_token; }
void destroy_mutex(void*) {}
void lock_mutex(void*) {}
void unlock_mutex(void*) {}

int start() { return 0; }
void stop() {}

void executable_name(char* output, int size) { std::snprintf(output, size, "/magicbats"); }

EM_JS(void, set_page_title, (const char* name), { Module.page.setTitle(UTF8ToString(name)); });

void set_title(const char* name) { set_page_title(name); }

// No close button: a page is closed by its browser, which ends the game with it.
int set_close_callback(void (*)()) { return -1; }

void message(const char* text) { std::fprintf(stderr, "%s\n", text); }

int colour_depth() { return 32; }

// The screen in the canvas's pixels (devicePixelRatio of them to a CSS pixel).
EM_JS(int, screen_width, (), { return Module.page.screenSize()[0]; });
EM_JS(int, screen_height, (), { return Module.page.screenSize()[1]; });

int desktop_resolution(int* width, int* height) {
    *width = screen_width();
    *height = screen_height();
    return 0;
}

_DRIVER_INFO graphics[] = {{AL_ID('W', 'E', 'B', ' '), &gfx_web, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO keyboards[] = {{AL_ID('W', 'E', 'B', ' '), &keyboard_web, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO mice[] = {{AL_ID('W', 'E', 'B', ' '), &mouse_web, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO timers[] = {{AL_ID('W', 'E', 'B', ' '), &timer_web, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO none[] = {{0, nullptr, 0}};

_DRIVER_INFO* graphics_drivers() { return graphics; }
_DRIVER_INFO* keyboard_drivers() { return keyboards; }
_DRIVER_INFO* mouse_drivers() { return mice; }
_DRIVER_INFO* timer_drivers() { return timers; }
_DRIVER_INFO* no_drivers() { return none; }

}  // namespace

extern "C" SYSTEM_DRIVER system_web = {
    AL_ID('W', 'E', 'B', ' '),
    empty_string,
    empty_string,
    "Web page",
    start,
    stop,
    executable_name,
    nullptr,  // find_resource
    set_title,
    set_close_callback,
    message,
    nullptr,  // assert
    nullptr,  // save_console_state
    nullptr,  // restore_console_state
    nullptr,  // create_bitmap
    nullptr,  // created_bitmap
    nullptr,  // create_sub_bitmap
    nullptr,  // created_sub_bitmap
    nullptr,  // destroy_bitmap
    nullptr,  // read_hardware_palette
    nullptr,  // set_palette_range
    nullptr,  // get_vtable
    nullptr,  // set_display_switch_mode
    nullptr,  // display_switch_lock
    colour_depth,
    desktop_resolution,
    nullptr,  // get_gfx_safe_mode
    nullptr,  // yield_timeslice: a page cannot give up its time without returning to the browser
    create_mutex,
    destroy_mutex,
    lock_mutex,
    unlock_mutex,
    graphics_drivers,
    no_drivers,  // digital sound
    no_drivers,  // MIDI
    keyboard_drivers,
    mouse_drivers,
    no_drivers,  // joysticks
    timer_drivers,
};
