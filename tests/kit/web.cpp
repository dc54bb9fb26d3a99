// The tests' window helpers for the web build, run under node (tests/web/node_page.js stands in
// for the page): the window is the page's canvas, its pixels those the game put on it, and the
// pointer, buttons and keys are a browser's events sent to the canvas, which the library's
// drivers for the page hear as they hear a browser's. Only what the unit tests use.

#include <emscripten.h>

#include <sstream>
#include <stdexcept>

#include "x11.h"

namespace {

EM_JS(void, send_mouse, (const char* type, int x, int y, int button),
      { Module.testInput.mouse(UTF8ToString(type), x, y, button); });
EM_JS(void, send_key, (const char* type, const char* code),
      { Module.testInput.key(UTF8ToString(type), UTF8ToString(code), UTF8ToString(code)); });
EM_JS(int, canvas_pixel, (int x, int y), { return Module.testInput.pixel(x, y); });
EM_JS(int, canvas_width, (), { return Module.testInput.size()[0]; });
EM_JS(int, canvas_height, (), { return Module.testInput.size()[1]; });

int pointer_x = 0, pointer_y = 0;

}  // namespace

// xdotool's words for what the tests do: "mousemove --window W X Y", "mousedown N",
// "mouseup N", "click N", "keydown K", "keyup K", "key K".
bool xdotool(const std::string& args) {
    std::istringstream words(args);
    std::string command;
    words >> command;
    if (command == "mousemove") {
        std::string option;
        unsigned long window = 0;
        if (!(words >> option >> window >> pointer_x >> pointer_y) || option != "--window")
            return false;
        send_mouse("mousemove", pointer_x, pointer_y, 0);
        return true;
    }
    if (command == "mousedown" || command == "mouseup" || command == "click") {
        int button = 0;
        if (!(words >> button) || button < 1 || button > 3) return false;
        if (command != "mouseup") send_mouse("mousedown", pointer_x, pointer_y, button);
        if (command != "mousedown") send_mouse("mouseup", pointer_x, pointer_y, button);
        return true;
    }
    if (command == "keydown" || command == "keyup" || command == "key") {
        std::string key;
        if (!(words >> key) || (key != "Escape" && key != "F11")) return false;
        if (command != "keyup") send_key("keydown", key.c_str());
        if (command != "keydown") send_key("keyup", key.c_str());
        return true;
    }
    return false;
}

// The page has one window, its canvas.
unsigned long wait_for_window(const std::string&, int) { return 1; }

void send_close_request(unsigned long) {
    throw std::runtime_error("a page has no close button: its browser closes it");
}

image capture(unsigned long, int x0, int y0, int w, int h) {
    image out{w, h, std::vector<std::uint32_t>(w * h)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            out.px[y * w + x] = static_cast<std::uint32_t>(canvas_pixel(x0 + x, y0 + y));
    }
    return out;
}

placement placement_of(unsigned long) { return {0, 0, canvas_width(), canvas_height()}; }

bool iconic(unsigned long) { return false; }

bool viewable(unsigned long) { return true; }
