// The tests' window helpers on Windows, run under Wine: the pointer is moved with the real
// xdotool on the X display, the buttons and keys are the system's own input (SendInput), the
// pixels those GDI shows on the window. Only what the unit tests use; the tests of the binary are
// native ones that drive Wine from outside (e2e_windows_test.cpp).

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "wait.h"
#include "x11.h"

namespace {

void send(INPUT input) {
    if (SendInput(1, &input, sizeof input) != 1) throw std::runtime_error("SendInput refused");
}

// The Windows temporary folder (inside the Wine prefix) as a Windows path and as a Linux one.
struct temporary_folder {
    std::string windows, linux;
};
temporary_folder wine_temporary_folder() {
    wchar_t path[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, path);
    char narrow[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr);
    using to_linux = char*(CDECL*)(LPCWSTR);
    // Through void*: a function's address is cast to the type it has.
    const auto convert = reinterpret_cast<to_linux>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    char* linux = convert ? convert(path) : nullptr;
    if (!linux) throw std::runtime_error("not under Wine: no Linux path for the temporary folder");
    temporary_folder folder{narrow, std::string(linux) + "/"};
    HeapFree(GetProcessHeap(), 0, linux);
    return folder;
}

// Runs xdotool on the X display, with Wine's support for starting a Linux program, and waits up
// to 5 s for it to end: Wine cannot wait for a Linux process itself, so the shell that runs it
// leaves xdotool's status in a file, which is polled. The pointer is moved this way because a
// move given to SendInput can be overtaken under Wine by the X server's report of where the
// pointer still is.
bool run_xdotool(const std::string& args) {
    static const temporary_folder temporary = wine_temporary_folder();
    static int runs = 0;
    const std::string name =
        "magicbats-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    const std::string done = temporary.linux + name;
    std::string command = "Z:\\bin\\sh -c \"/usr/bin/xdotool " + args +
                          " >/dev/null 2>&1; echo $? >'" + done + ".new' && mv '" + done +
                          ".new' '" + done + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::string seen = temporary.windows + name;
    int status = -1;
    const bool ended = within(
        [&] {
            FILE* f = std::fopen(seen.c_str(), "r");
            if (!f) return false;
            if (std::fscanf(f, "%d", &status) != 1) status = -1;
            std::fclose(f);
            std::remove(seen.c_str());
            return true;
        },
        std::chrono::seconds(5));
    return ended && status == 0;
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
            return run_xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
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
    HWND found = nullptr;
    within([&] { return (found = FindWindowA(nullptr, title.c_str())) != nullptr; },
           std::chrono::milliseconds(timeout_ms));
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(found));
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

// The window's inside (what the game draws on), on the screen.
placement placement_of(unsigned long window) {
    const HWND hwnd = window_of(window);
    RECT inside{};
    POINT corner{0, 0};
    if (!GetClientRect(hwnd, &inside) || !ClientToScreen(hwnd, &corner))
        throw std::runtime_error("cannot read the window's place");
    return {corner.x, corner.y, inside.right, inside.bottom};
}

bool iconic(unsigned long window) { return IsIconic(window_of(window)); }

bool viewable(unsigned long window) {
    return IsWindowVisible(window_of(window)) && !IsIconic(window_of(window));
}
