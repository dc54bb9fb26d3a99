#include <allegro.h>
#include <winalleg.h>

#include <string>

#include "platform.h"

namespace {

// The game's texts and the file names in them are UTF-8 (file_names.h).
std::wstring wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

}  // namespace

// A message box of the game's own, after its window has closed; the game ends once the player
// has read it and pressed OK. Started from a console, the line on stderr is enough.
void show_error_window(const std::string& text) {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) return;
    MessageBoxW(nullptr, wide("Magic Bats could not go on.\n\n" + text).c_str(),
                L"Magic Bats: error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// A game started from Explorer or a shortcut has no console: without the box it would end
// without a word.
bool error_window_by_default() { return true; }
