#pragma once

#include <X11/Xlib.h>

// A first connection to the display that DISPLAY names, opened on a thread of its own with up to
// 5 s for the server's answer, so that a display that accepts the connection and never answers
// cannot hold the game for ever inside Xlib. It stays open while the object lives: made just
// before the library's own, it keeps the server from seeing its last client go in between, on
// which a server resets and turns the next client away.
class first_connection {
  public:
    // Throws std::runtime_error, naming the display, when it did not answer in time or refused
    // the connection. Without DISPLAY, or with nothing listening there, it holds no connection
    // and leaves it to the library to say that there is no display.
    first_connection();
    ~first_connection();
    first_connection(const first_connection&) = delete;
    first_connection& operator=(const first_connection&) = delete;
    // Whether a quit signal ended the wait.
    bool quit() const { return quit_; }

  private:
    Display* display_ = nullptr;
    bool quit_ = false;
};
