#pragma once

// Helpers that reach the real X display the tests run under: windows, pointer, pixels. A failed
// request throws x_error with the error's text.

#include <string>
#include <vector>

#include "image.h"
#include "wait.h"

// One connection to the display, held open for the life of the object: while it stays, the
// server always has a client and never resets, which would drop a client still connecting.
class held_connection {
  public:
    held_connection();  // x_error if the display accepts none
    ~held_connection();
    held_connection(const held_connection&) = delete;
    held_connection& operator=(const held_connection&) = delete;

  private:
    void* display_;
};

// Runs xdotool with the arguments; true when it succeeded.
bool xdotool(const std::string& args);

// The window with this title, waiting up to timeout_ms for it to appear; 0 if none.
unsigned long wait_for_window(const std::string& title, int timeout_ms);

// Sends the close request a window manager's close button sends (WM_DELETE_WINDOW).
void send_close_request(unsigned long window);

// Asks the window manager to maximise the window, or to let it go back, as its maximise button
// does (_NET_WM_STATE's two maximised states).
void send_maximise_request(unsigned long window, bool maximised);
// Whether the window manager keeps the window maximised both ways (_NET_WM_STATE).
bool maximised(unsigned long window);

// A window's property of 32-bit CARDINALs (such as _NET_WM_ICON); empty if it has none.
std::vector<unsigned long> cardinal_property(unsigned long window, const std::string& name);

// A block of the window's pixels as they are on the screen.
image capture(unsigned long window, int x, int y, int w, int h);

// A window's place on the screen and its size.
struct placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const placement&) const = default;
};
placement placement_of(unsigned long window);
// Whether a place lies wholly inside an area.
bool lies_inside(const placement& p, const placement& area);
// "W x H at X, Y", for a failure's message.
std::string text_of(const placement& p);

// The size of the display's screen, as a placement at its corner.
placement screen_of_display();

// Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK).
bool window_manager_running();

// Whether the window manager keeps the window iconified (WM_STATE Iconic).
bool iconic(unsigned long window);
// Whether the window is mapped and all its parents are: it can be seen and captured.
bool viewable(unsigned long window);

// Whether the keys typed now go to the window or a window inside it: a window manager gives it
// the focus some time after it is mapped, and the library maps it again at each switch.
bool has_keyboard_focus(unsigned long window);
// Types the keys (as xdotool names them) once the window has the keyboard focus; false if it
// never gets it.
bool key_to(unsigned long window, const std::string& keys);

// The maps of a window as another client sees them: one for each graphics mode the game
// switches to, since the library unmaps the window and maps it again for each.
class window_maps {
  public:
    explicit window_maps(unsigned long window);  // x_error if the display accepts none
    ~window_maps();
    window_maps(const window_maps&) = delete;
    window_maps& operator=(const window_maps&) = delete;
    // The maps since the watch began.
    int count();

  private:
    void* display_;
    unsigned long window_;
    int count_ = 0;
};

// A panel along the bottom of the screen, as a desktop's taskbar: a dock window that keeps
// `rows` rows clear of other windows (_NET_WM_STRUT_PARTIAL), on a connection of its own, for
// the life of the object. It waits for the window manager to take it into the work area.
class bottom_panel {
  public:
    explicit bottom_panel(int rows);  // x_error if the display accepts none
    ~bottom_panel();
    bottom_panel(const bottom_panel&) = delete;
    bottom_panel& operator=(const bottom_panel&) = delete;

  private:
    void* display_;
};

// The part of the screen the window manager leaves to windows (_NET_WORKAREA, its first
// desktop); the whole screen where it says nothing.
placement work_area_of_display();
// The window manager's frame around a window: the top-level window that holds it; the window
// itself where it has no frame.
placement frame_of(unsigned long window);
// The frame as the player sees it: the window widened by the borders the window manager says it
// draws (_NET_FRAME_EXTENTS); frame_of where it says none. Mutter's frame window of a resizable
// window also holds an unseen border to grab for a resize, which may lie past the screen's edge.
placement visible_frame_of(unsigned long window);
// Whether the window manager may let the player change the window's size both ways: the
// window's size hints (WM_NORMAL_HINTS) fix neither its width nor its height.
bool resizable(unsigned long window);

// The keyboard focus of a window as another client sees it: whether it went away and came back
// since the watch began.
class focus_changes {
  public:
    explicit focus_changes(unsigned long window);  // x_error if the display accepts none
    ~focus_changes();
    focus_changes(const focus_changes&) = delete;
    focus_changes& operator=(const focus_changes&) = delete;
    // The window had the focus taken away and has it again now.
    bool lost_and_back();

  private:
    void* display_;
    unsigned long window_;
    bool lost_ = false, focused_ = false;
};
