#pragma once

// A virtual display of the test's own, with a window manager (openbox or icewm) if asked, and
// split into monitors if asked. DISPLAY names it for the test and every program it starts, until
// it is gone; the test may kill its server.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "x11.h"

struct screen_size {
    int w = 1024, h = 768;
};

// The window managers the tests run under: each places, decorates and fills the screen in its
// own way.
enum class window_manager { none, openbox, icewm };
const char* name_of(window_manager manager);
// Names it in test names and failures.
inline void PrintTo(window_manager manager, std::ostream* out) { *out << name_of(manager); }
// Those a test of how the game's window is placed runs under, each in turn.
inline constexpr window_manager window_managers[] = {window_manager::openbox,
                                                     window_manager::icewm};

class private_display {
  public:
    // Each of monitors is the arguments of one xrandr --setmonitor, run before the window
    // manager starts so that it finds the monitors they make.
    explicit private_display(window_manager manager = window_manager::none, screen_size size = {},
                             const std::vector<std::string>& monitors = {});
    ~private_display();
    private_display(const private_display&) = delete;
    private_display& operator=(const private_display&) = delete;
    // Ends the X server with this signal, as a desktop session ending would.
    void kill_server(int signal);
    // Ends the window manager with this signal, as a crash or a log-out of it would: the server
    // maps again the windows it had minimised.
    void kill_window_manager(int signal);

  private:
    pid_t server_ = -1, manager_ = -1;
    std::string number_;
    std::optional<std::string> old_display_;
    std::filesystem::path home_;
    std::optional<held_connection> held_;

    void start_server(screen_size size);
    void set_monitors(const std::vector<std::string>& monitors);
    void start_window_manager(window_manager manager);
    void stop();
    void remove_stale_socket();
};
