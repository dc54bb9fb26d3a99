// For the Windows tests under Wine: prints the texts of the window with the title given, then of
// each window inside it (a message box's message and its button), one a line, in UTF-8. Status 1
// when there is no such window.
//   window_text.exe TITLE

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void print_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(length + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), length + 1));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    std::printf("%s\n", out.c_str());
}

BOOL CALLBACK print_child(HWND child, LPARAM) {
    print_text(child);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_text.exe TITLE\n");
        return 2;
    }
    const HWND window = FindWindowA(nullptr, argv[1]);
    if (!window) return 1;
    print_text(window);
    EnumChildWindows(window, print_child, 0);
    return 0;
}
