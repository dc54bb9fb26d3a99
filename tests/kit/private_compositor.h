#pragma once

// A desktop compositor of the test's own (mutter, sway, weston or kwin), started headless with
// one 1920 x 1080 monitor, at a scale of 1 or 2, in namespaces of its own: its own /tmp, so that
// its X and Wayland sockets and lock files are nobody else's; its own network, so that its
// abstract X socket is too; its own processes, so that it ends whole, with everything it started.
// Its Xwayland is the test's X display: the test's thread joins that network for the life of the
// object, and DISPLAY and XAUTHORITY name the display for the test and every program it starts.
// Needs root.

#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

#include "temp_folder.h"

enum class compositor { mutter, sway, weston, kwin };
const char* name_of(compositor which);
// Names it in test names and failures.
inline void PrintTo(compositor which, std::ostream* out) { *out << name_of(which); }

// How a scaled monitor reaches X programs. Logical: the X screen is the monitor's size divided
// by the scale and the compositor enlarges every X window (sway, kwin; mutter with fractional
// scaling on). Physical: mutter's default, the X screen keeps the monitor's pixels and X programs
// learn the scale from the desktop's settings.
enum class layout { physical, logical };

class private_compositor {
  public:
    // Sway lays out logically only; weston's output stays at 1, and a test gives X programs the
    // desktop's scale itself (GDK_SCALE). The scale is set once the compositor runs, as the
    // desktop's settings set it, and taken: the monitor has it, the X screen has the scaled size.
    // Kwin's virtual monitor takes its scale at the start only, and lays it out logically (its
    // default, X windows enlarged by the compositor).
    explicit private_compositor(compositor which, int scale = 1, layout how = layout::physical);
    ~private_compositor();
    private_compositor(const private_compositor&) = delete;
    private_compositor& operator=(const private_compositor&) = delete;

    // Ends the compositor itself with this signal, as a crash or the end of the session would;
    // its Xwayland goes with it.
    void kill_compositor(int signal);
    // Runs a program inside the namespaces as the compositor's user, with its environment (its
    // Wayland display, its session bus, its IPC socket): gdbus for mutter, swaymsg or grim,
    // weston-info for its outputs.
    // True when it ends with status 0; its standard output goes to `output` when given, else to
    // the log.
    bool run_inside(const std::vector<std::string>& argv, std::string* output = nullptr) const;
    // What the compositor wrote on its standard error, for a failure's message.
    std::string log() const;

  private:
    compositor which_;
    int scale_;
    layout layout_;
    temp_folder folder_{"compositor"};
    pid_t init_ = -1;  // the namespaces' first process: their end when it ends
    int outer_network_ = -1;
    std::vector<std::pair<std::string, std::string>> old_variables_;

    void start();
    void join();
    void wait_for_display();
    void set_scale();
    bool copy_authority() const;
    pid_t compositor_pid() const;
    void stop();
};

// Moves the pointer over a point of a window through the XTest extension, as a device would;
// Xwayland ignores a warp of a pointer the compositor has not confined.
void move_pointer_to(unsigned long window, int x, int y);
