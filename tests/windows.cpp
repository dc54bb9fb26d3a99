// The tests' window helpers on Windows: the input is the system's own (SendInput, the way
// Windows' automation tools drive a program), the pixels those GDI shows on the window. Only what
// the unit tests use; the tests of the binary are shell scripts that drive Wine with xdotool.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "x11.h"

namespace {

void send(INPUT input) {
    if (SendInput(1, &input, sizeof input) != 1) throw std::runtime_error("SendInput refused");
}

// A move to a point of the screen, in SendInput's 0..65535 scale of the primary screen.
void move_to(POINT at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = (at.x * 65536 + w - 1) / w;
    input.mi.dy = (at.y * 65536 + h - 1) / h;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    send(input);
}

void press_button(int button, bool down) {
    static const std::map<int, std::pair<DWORD, DWORD>> flags = {
        {1, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}},
        {2, {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP}},
        {3, {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}}};
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? flags.at(button).first : flags.at(button).second;
    send(input);
}

// DirectInput reads the scan code.
void press_key(const std::string& name, bool down) {
    static const std::map<std::string, WORD> keys = {{"Escape", VK_ESCAPE}, {"F11", VK_F11}};
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = keys.at(name);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(input.ki.wVk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    send(input);
}

HWND window_of(unsigned long id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

}  // namespace

// xdotool's words for what the tests do: "mousemove --window W X Y", "mousedown N",
// "mouseup N", "click N", "keydown K", "keyup K", "key K".
bool xdotool(const std::string& args) {
    std::istringstream words(args);
    std::string command;
    words >> command;
    try {
        if (command == "mousemove") {
            std::string option;
            unsigned long window = 0;
            POINT at{};
            if (!(words >> option >> window >> at.x >> at.y) || option != "--window") return false;
            if (!ClientToScreen(window_of(window), &at)) return false;
            // The library's DirectInput devices read only while their window is the active one,
            // which a test program started from a terminal does not make it by itself.
            if (GetForegroundWindow() != window_of(window)) SetForegroundWindow(window_of(window));
            move_to(at);
            return true;
        }
        if (command == "mousedown" || command == "mouseup" || command == "click") {
            int button = 0;
            if (!(words >> button)) return false;
            if (command != "mouseup") press_button(button, true);
            if (command != "mousedown") press_button(button, false);
            return true;
        }
        if (command == "keydown" || command == "keyup" || command == "key") {
            std::string key;
            if (!(words >> key)) return false;
            if (command != "keyup") press_key(key, true);
            if (command != "keydown") press_key(key, false);
            return true;
        }
    } catch (const std::out_of_range&) {
        return false;
    }
    return false;
}

unsigned long wait_for_window(const std::string& title, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        if (const HWND w = FindWindowA(nullptr, title.c_str()))
            return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(w));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

// What the close button sends.
void send_close_request(unsigned long window) {
    if (!PostMessageW(window_of(window), WM_SYSCOMMAND, SC_CLOSE, 0))
        throw std::runtime_error("cannot send the close request");
}

// The window's client area through GDI, into a top-down 32-bit picture.
image capture(unsigned long window, int x0, int y0, int w, int h) {
    const HWND hwnd = window_of(window);
    const HDC from = GetDC(hwnd);
    if (!from) throw std::runtime_error("cannot capture the window");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP shot = CreateDIBSection(from, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC into = CreateCompatibleDC(from);
    const HGDIOBJ old = SelectObject(into, shot);
    const bool copied = BitBlt(into, 0, 0, w, h, from, x0, y0, SRCCOPY);
    GdiFlush();
    image out{w, h, std::vector<std::uint32_t>(w * h)};
    if (copied) {
        const auto* px = static_cast<const std::uint32_t*>(bits);
        for (int n = 0; n < w * h; ++n) out.px[n] = px[n] & 0xffffff;
    }
    SelectObject(into, old);
    DeleteDC(into);
    DeleteObject(shot);
    ReleaseDC(hwnd, from);
    if (!copied) throw std::runtime_error("cannot capture the window");
    return out;
}
