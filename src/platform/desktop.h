#pragma once

#include <filesystem>
#include <string>

// What the player's desktop says: its scale, its folders, and a fatal error shown to a player
// without a terminal.

// The scale the desktop asks its programs to draw at, in hundredths (150 is 1.5 times); 100 when it
// declares none. Call once the library has started.
int desktop_scale();

// The folder where the user's programs keep their settings, such as ~/.config; empty when there is
// none.
std::filesystem::path settings_folder();
// The rule that finds it, in a few words for --help; and why there is none, when there is none.
const char* settings_folder_rule();
const char* no_settings_folder();
// Where a player reads about the game, named in the comment of the settings file.
const char* manual_name();

// The folder of the installed pictures: the configured one, or where the platform's games keep
// them, such as Data beside a Windows .exe wherever it was installed.
std::string installed_picture_folder(const std::string& configured);

// Shows a fatal error's text in a window of the platform's (the game's own error window on X11,
// in a process of its own; a message box on Windows), for a player who started the game from a
// desktop launcher and sees no terminal; the game still ends at once. With standard error on a
// terminal, or no display, nothing is shown.
void show_error_window(const std::string& text);
// Whether a fatal error goes to the error window without --error-window: where a program started
// from the desktop has no terminal (Windows), and an error on a console is still left out.
bool error_window_by_default();

// Where the game started itself again to show its error window (X11's, a process of its own):
// runs that window and returns true; otherwise false at once.
bool run_as_error_window(int argc, char** argv);
