#include "input.h"

#include <allegro.h>

#include <atomic>

#include "display/display.h"
#include "platform/full_screen.h"
#include "test_hooks.h"
#include "ticks.h"

namespace {

constexpr int close_button = -1;

// 0, close_button, or the number of the signal that asked to quit.
std::atomic<int> quit_request{0};
// Buttons pressed since the last read (bit 0 left, 1 right, 2 middle), and ESC likewise.
std::atomic<int> pressed_buttons{0};
std::atomic<bool> escape_tapped{false};
std::atomic<bool> f11_pressed{false};
// A held key repeats as presses without releases: only a press of a key that was up counts. A
// window losing the keyboard, as it does at each switch, hears a release of every key still held,
// and the repeats then come back to it: the keyboard itself says whether F11 is still down.
std::atomic<bool> f11_down{false};

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

void on_close_button() noexcept {
    quit_request = close_button;
    wake_loop();
}

// Called by the library after it has updated key[]; ESC ends a game without waiting for a tick.
void on_key(int scancode) noexcept {
    if (scancode == KEY_ESC) escape_tapped = true;
    if (scancode == KEY_F11 && !f11_down.exchange(true)) f11_pressed = true;
    if (scancode == (KEY_F11 | 0x80) && !fullscreen_key_down()) f11_down = false;
    if ((scancode & 0x7f) == KEY_ESC) wake_loop();
}

void on_mouse(int flags) noexcept {
    int pressed = 0;
    if (flags & MOUSE_FLAG_LEFT_DOWN) pressed |= 1;
    if (flags & MOUSE_FLAG_RIGHT_DOWN) pressed |= 2;
    if (flags & MOUSE_FLAG_MIDDLE_DOWN) pressed |= 4;
    if (pressed) pressed_buttons |= pressed;
}

// A press that came and went between two reads counts as held at the next read, once.
int buttons_since_last_read() { return mouse_b | pressed_buttons.exchange(0); }

}  // namespace

void install_input_callbacks() {
    set_close_button_callback(on_close_button);
    keyboard_lowlevel_callback = on_key;
    mouse_callback = on_mouse;
}

// The loops see it at their next test, at the latest one tick later.
void request_quit(int signal) noexcept {
    int none = 0;
    quit_request.compare_exchange_strong(none, signal);
}

bool left_button_pressed() { return buttons_since_last_read() & 1; }

bool any_button_pressed() { return buttons_since_last_read() != 0; }

bool escape_pressed() { return escape_tapped.exchange(false) || key[KEY_ESC]; }

// A release the window never heard, while it was being made again, shows here as the key up.
bool fullscreen_switch_requested() {
    if (f11_down && !fullscreen_key_down()) f11_down = false;
    return f11_pressed.exchange(false);
}

void forget_presses() {
    pressed_buttons = 0;
    escape_tapped = false;
}

bool quit_requested() { return quit_request != 0; }

int quit_signal() {
    const int request = quit_request;
    return request > 0 ? request : 0;
}

void clear_quit_request() { quit_request = 0; }

int pointer_x() { return pointer_on_picture().x; }

int pointer_y() { return pointer_on_picture().y; }
