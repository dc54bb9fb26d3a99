#pragma once

#include <string>
#include <vector>

// A fatal error shown to a player who started the game from a desktop launcher and sees no
// terminal: a small window of the game's own with the message and an OK button.

// The hidden argument that runs the window: `magicbats --show-error TEXT`, with TEXT the whole
// second argument, never read as an option.
inline constexpr const char* show_error_argument = "--show-error";

// The window's width (it grows taller for a long message), and the OK button's size and its
// distance from the window's foot; the button stands in the middle.
inline constexpr int error_window_w = 480;
inline constexpr int ok_button_w = 96, ok_button_h = 28, ok_button_foot = 24;

// Shows the text until the player closes the window: Enter, Escape, a click on OK or the
// window's close button. Returns at once when no window can be opened.
void run_error_window(const std::string& text);

// The text as the window's lines: its own line breaks kept, then broken at spaces into lines of
// at most `columns` characters; a longer word is cut between two characters. The text is read
// as UTF-8; a byte that begins no whole character becomes '?'.
std::vector<std::string> wrap_text(const std::string& text, int columns);
