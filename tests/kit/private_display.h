#pragma once

// A virtual display of the test's own, with a window manager (openbox) if asked. DISPLAY names it
// for the test and every program it starts, until it is gone; the test may kill its server.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "x11.h"

struct screen_size {
    int w = 1024, h = 768;
};

class private_display {
  public:
    explicit private_display(bool window_manager = false, screen_size size = {});
    ~private_display();
    private_display(const private_display&) = delete;
    private_display& operator=(const private_display&) = delete;
    // Ends the X server with this signal, as a desktop session ending would.
    void kill_server(int signal);

  private:
    pid_t server_ = -1, manager_ = -1;
    std::string number_;
    std::optional<std::string> old_display_;
    std::filesystem::path home_;
    std::optional<held_connection> held_;

    void start_server(screen_size size);
    void start_window_manager();
    void stop();
    void remove_stale_socket();
};
