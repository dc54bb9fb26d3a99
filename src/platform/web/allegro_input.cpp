#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "web.h"

// The library's keyboard and mouse drivers for a web page, fed by the page's events: keys by
// where they are on the keyboard (KeyboardEvent.code), the pointer and a finger mapped from the
// canvas's size on the page to its pixels, whatever size the page shows it at.

namespace {

// --- Keyboard ------------------------------------------------------------------------------------

struct key_name {
    const char* code;
    int scancode;
};

constexpr key_name keys[] = {
    {"Escape", KEY_ESC},
    {"Enter", KEY_ENTER},
    {"NumpadEnter", KEY_ENTER_PAD},
    {"Space", KEY_SPACE},
    {"Tab", KEY_TAB},
    {"Backspace", KEY_BACKSPACE},
    {"ArrowLeft", KEY_LEFT},
    {"ArrowRight", KEY_RIGHT},
    {"ArrowUp", KEY_UP},
    {"ArrowDown", KEY_DOWN},
    {"ShiftLeft", KEY_LSHIFT},
    {"ShiftRight", KEY_RSHIFT},
    {"ControlLeft", KEY_LCONTROL},
    {"ControlRight", KEY_RCONTROL},
    {"AltLeft", KEY_ALT},
    {"AltRight", KEY_ALTGR},
};

int scancode_of(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        return KEY_A + (code[3] - 'A');
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6])
        return KEY_0 + (code[5] - '0');
    // F1 to F12, in a row among the library's scancodes.
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        char* end = nullptr;
        const long n = std::strtol(code + 1, &end, 10);
        if (!*end && n <= 12) return KEY_F1 + static_cast<int>(n) - 1;
    }
    for (const key_name& k : keys)
        if (std::strcmp(code, k.code) == 0) return k.scancode;
    return 0;
}

// The character a key gives, for the library's readkey; 0 for keys that give none.
int character_of(const EmscriptenKeyboardEvent& e, int scancode) {
    if (scancode == KEY_ESC) return 27;
    if (scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) return 13;
    const unsigned char first = static_cast<unsigned char>(e.key[0]);
    return first >= 32 && first < 127 && !e.key[1] ? first : 0;
}

// Keys the browser would act on itself (full screen, scrolling the page) are the game's here.
bool kept_from_browser(int scancode) {
    return scancode == KEY_F11 || scancode == KEY_ESC || scancode == KEY_SPACE ||
           scancode == KEY_UP || scancode == KEY_DOWN || scancode == KEY_LEFT ||
           scancode == KEY_RIGHT;
}

bool f11_held = false;

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* e, void*) {
    const int scancode = scancode_of(e->code);
    if (!scancode) return EM_FALSE;
    if (scancode == KEY_F11) f11_held = true;
    _handle_key_press(character_of(*e, scancode), scancode);
    return kept_from_browser(scancode);
}

EM_BOOL on_key_up(int, const EmscriptenKeyboardEvent* e, void*) {
    const int scancode = scancode_of(e->code);
    if (!scancode) return EM_FALSE;
    if (scancode == KEY_F11) f11_held = false;
    _handle_key_release(scancode);
    return kept_from_browser(scancode);
}

// The page lost the keyboard (another window, another tab): what is held is let go, since its
// release will go elsewhere.
void release_held_keys() {
    f11_held = false;
    for (int scancode = 1; scancode < KEY_MAX; ++scancode)
        if (key[scancode]) _handle_key_release(scancode);
}

// --- Pointer and touch -----------------------------------------------------------------------

int pointer_x = 0, pointer_y = 0, buttons = 0;
// The finger that is the pointer, while one is down.
bool finger_down = false;
int finger = 0;

// A place on the canvas, in CSS pixels from its corner, as a pixel of its image.
void point_at(long css_x, long css_y) {
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(canvas_selector, &css_w, &css_h);
    if (css_w <= 0 || css_h <= 0 || !screen) return;
    pointer_x = std::clamp(static_cast<int>(css_x * SCREEN_W / css_w), 0, SCREEN_W - 1);
    pointer_y = std::clamp(static_cast<int>(css_y * SCREEN_H / css_h), 0, SCREEN_H - 1);
}

void tell_library() {
    _mouse_x = pointer_x;
    _mouse_y = pointer_y;
    _mouse_b = buttons;
    _handle_mouse_input();
}

// The browser's buttons (1 left, 2 right, 4 middle) are the library's.
EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || type == EMSCRIPTEN_EVENT_MOUSEDOWN)
        point_at(e->targetX, e->targetY);
    buttons = e->buttons & 7;
    tell_library();
    // No text selection by a drag (the page keeps the right button's menu off the canvas).
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
}

// A release anywhere on the page ends a press that began on the canvas.
EM_BOOL on_mouse_up(int, const EmscriptenMouseEvent* e, void*) {
    buttons = e->buttons & 7;
    tell_library();
    return EM_FALSE;
}

// One finger is the pointer with its left button down: a drag moves the wizard, a finger held
// casts, a tap on a button presses it. The browser neither scrolls nor zooms under it.
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int n = 0; n < e->numTouches; ++n) {
        const EmscriptenTouchPoint& t = e->touches[n];
        if (!t.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && !finger_down) {
            finger_down = true;
            finger = t.identifier;
        }
        if (!finger_down || t.identifier != finger) continue;
        point_at(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
            finger_down = false;
            buttons &= ~1;
        } else {
            buttons |= 1;
        }
        tell_library();
    }
    return EM_TRUE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    release_held_keys();
    buttons = 0;
    finger_down = false;
    if (mouse_driver == &mouse_web) tell_library();
    return EM_FALSE;
}

// The keys anywhere on the page; the window losing the keyboard lets go of them.
int start_keyboard() {
    const char* page = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, on_key_down);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, on_key_up);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_blur);
    return 0;
}

void stop_keyboard() {
    const char* page = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    f11_held = false;
}

// Three buttons, as the browser reports them.
int start_mouse() {
    emscripten_set_mousemove_callback(canvas_selector, nullptr, EM_FALSE, on_mouse);
    emscripten_set_mousedown_callback(canvas_selector, nullptr, EM_FALSE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                    on_mouse_up);
    emscripten_set_touchstart_callback(canvas_selector, nullptr, EM_FALSE, on_touch);
    emscripten_set_touchmove_callback(canvas_selector, nullptr, EM_FALSE, on_touch);
    emscripten_set_touchend_callback(canvas_selector, nullptr, EM_FALSE, on_touch);
    emscripten_set_touchcancel_callback(canvas_selector, nullptr, EM_FALSE, on_touch);
    return 3;
}

void stop_mouse() {
    emscripten_set_mousemove_callback(canvas_selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(canvas_selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchstart_callback(canvas_selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(canvas_selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(canvas_selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(canvas_selector, nullptr, EM_FALSE, nullptr);
    buttons = 0;
    finger_down = false;
}

// The library moves the pointer after a new screen, to keep it over the same spot of the
// picture: the browser's own pointer cannot be moved, but the library's idea of it is, until
// the next event says where it is.
void place_mouse(int x, int y) {
    pointer_x = x;
    pointer_y = y;
    _mouse_x = x;
    _mouse_y = y;
}

}  // namespace

void press_fullscreen_key() {
    if (!keyboard_driver) return;
    _handle_key_press(0, KEY_F11);
    _handle_key_release(KEY_F11);
}

bool fullscreen_key_held() { return f11_held; }

KEYBOARD_DRIVER keyboard_web = {
    AL_ID('W', 'E', 'B', ' '),
    empty_string,
    empty_string,
    "Page keyboard",
    TRUE,  // the browser repeats a held key itself
    start_keyboard,
    stop_keyboard,
    nullptr,  // poll
    nullptr,  // set_leds
    nullptr,  // set_rate
    nullptr,  // wait_for_input
    nullptr,  // stop_waiting_for_input
    nullptr,  // scancode_to_ascii
    nullptr,  // scancode_to_name
};

MOUSE_DRIVER mouse_web = {
    AL_ID('W', 'E', 'B', ' '),
    empty_string,
    empty_string,
    "Page pointer",
    start_mouse,
    stop_mouse,
    nullptr,  // poll
    nullptr,  // timer_poll
    place_mouse,
    nullptr,  // set_range
    nullptr,  // set_speed
    nullptr,  // get_mickeys
    nullptr,  // analyse_data
    nullptr,  // enable_hardware_cursor
    nullptr,  // select_system_cursor
};
