#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

// What each platform does for the game, kept apart from the game's own steps: the library's
// start, the window's name and icons, getting a frame onto the window, the pointer, full screen,
// closed standard files, the signals that end a program, a lost display or window, a minimised
// window and a fatal error shown to a player without a terminal. One folder under src/platform/
// implements it per platform; the build picks the folder.
//
// The shell relies on one thing of every platform: the screen bitmap's rows hold the window's
// image in memory, in the back buffer's format, so it compares a frame with them and scales
// straight into them; except where the display server scales the picture itself (see
// start_server_scaling), when they hold only the bars around it.

// Sleeps while `counter` holds `seen`: until wake_sleepers(counter) follows a change of it. A
// change made before the call ends it at once; so does one made while it goes to sleep.
void sleep_while_unchanged(const std::atomic<unsigned>& counter, unsigned seen);
// Wakes every thread asleep on the counter; call after changing it, from any thread.
void wake_sleepers(std::atomic<unsigned>& counter) noexcept;

// A monitor's place and size on the desktop, or a block of a window, in pixels.
struct screen_area {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const screen_area&) const = default;
};

struct BITMAP;

// Starts the library on its defaults (no allegro.cfg is read) with the platform's own input
// handling and timer thread, and the desktop's own pointer over the window instead of the
// library's arrow; returns allegro_init's result. Throws std::runtime_error when the
// display does not answer within a few seconds or refuses the connection. The quit signals keep
// their meaning through it; when one comes before the library is started, returns 0 without
// starting it (quit_requested tells).
int start_library();

// Names the window the library is about to open and gives it the game's icon, so that a desktop
// matches it to its launcher. Call before start_library.
void name_window();
// Gives the open window its icons in every size, for panels and task switchers.
void set_window_icons();

// Sends what this thread asked of the window (a frame just copied to it, the pointer shown) on
// at once, instead of at the next beat of the library's input handling.
void send_window_requests();

// Shows on the window a block of the screen whose rows were written straight into memory (by the
// scaler), which the library's drawing calls would otherwise have shown.
void present_screen_block(int x, int y, int w, int h);

// Whether the display server itself scales the picture onto its place on the window, keeping
// the unscaled picture: the screen bitmap then holds only the bars around the place, and each
// exposed part of the window is shown again by the server. Call after each graphics mode, with
// the picture's size and its place. False where the server cannot (a remote display, no such
// extension, another pixel format) or would not show the scaler's very pixels (where it blends
// them): the shell scales then.
bool start_server_scaling(int picture_w, int picture_h, const screen_area& place);
// Shows rows [first, end) of the picture, a 32-bit bitmap in the screen's format, scaled into its
// place; send_window_requests sends it on.
void present_scaled_rows(BITMAP* picture, int first, int end);
// Call before each graphics mode and at the end; safe when the server does not scale.
void stop_server_scaling();
// For the check build: what the window shows of the picture's place while the server scales,
// read back into a bitmap of the place's size. In the place's coordinates: the part on the screen
// (none while the window is not shown), and the blocks of it under other windows, which show
// those windows' pixels.
struct shown_picture {
    screen_area part;
    std::vector<screen_area> covered;
};
shown_picture read_shown_picture(BITMAP* into);

// How the window's image reaches the screen, in a few words, for a Debug build's report.
const char* present_path();

// Call after each graphics mode: where the library shares the window's image with the display
// server, narrows that memory to its owner and marks it for removal.
void protect_window_memory();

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

// The monitor full screen starts on: the desktop's primary one (or its first, or the whole
// desktop when it reports none).
screen_area primary_monitor();
// The monitor full screen goes to from the window: the one under the window's centre.
screen_area window_monitor();
// Shows the window over that monitor, at its resolution and without a mode switch, and waits up
// to a second for it to get there.
void show_full_screen(const screen_area& monitor);
// True once after the monitors or the window's size changed (a resolution changed, a laptop
// docked): a full screen then follows its monitor.
bool monitors_changed();
// Whether the full-screen key (F11) is down on the keyboard now, whichever window has the
// keyboard. Safe in the library's keyboard callback.
bool fullscreen_key_down();
// Shows it as a plain window again, after full screen.
void show_as_plain_window();

// The folder of the installed pictures: the configured one, or where the platform's games keep
// them, such as Data beside a Windows .exe wherever it was installed.
std::string installed_picture_folder(const std::string& configured);

// Reopens closed standard files (input, output, error) on the null device.
void reopen_closed_standard_files();

// Makes the quit signals (or the platform's like, such as a console's Ctrl-C) end the program the
// way the close button does (request_quit), from now to the end, the library's start and
// shut-down included; a signal the parent ignored stays ignored. Call first thing in main.
void take_quit_signals();

// Ends the program at once, with one line on stderr and status 1, when the connection to the
// display is lost or another program destroys the game's window. Call once the window is open.
void install_lost_display_handlers();

// Watches the game's window and pauses the frames (pause_frames) while it is minimised and cannot
// be seen. Call once the window is open.
void start_window_watch();
// Ends the watch; safe when none runs.
void stop_window_watch();

// Shows a fatal error's text in the game's own error window (run_error_window, in a process of
// its own), for a player who started the game from a desktop launcher and sees no terminal; the
// game still ends at once. With standard error on a terminal, or no display, nothing is shown.
void show_error_window(const std::string& text);
// Whether a fatal error goes to the error window without --error-window: where a program started
// from the desktop has no terminal (Windows), and an error on a console is still left out.
bool error_window_by_default();
