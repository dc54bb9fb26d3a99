#pragma once

// The game (or the painter) as a child process of the test, started one way for every test.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"
#include "wait.h"

// The build's game binary, beside the tests.
const std::filesystem::path& game_binary();

// How the game is started: where, with what around it.
struct launch {
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::path program = game_binary();
    bool with_display = true;
    std::vector<int> closed{};  // standard files closed when it starts
    int stderr_to = -1;         // a file descriptor for its standard error, instead of a file
    bool sigint_ignored = false;
    // Standard error on a terminal of its own instead of the errors file.
    bool stderr_on_terminal = false;
    std::filesystem::path home{};        // a private HOME, or the runner's
    std::filesystem::path config_dir{};  // ALLEGRO, where the library looks for its configuration
    // An empty folder: the game then sees /etc/allegro.cfg as etc_config (private_etc_allowed).
    std::filesystem::path etc_layers{};
    std::string etc_config{};
    std::vector<std::string> args{};
    // XDG_CONFIG_HOME, where the game keeps its settings (F11's choice): a folder of the
    // process's own unless given, so that the runner's are neither read nor written.
    std::filesystem::path settings_home{};
    std::vector<std::pair<std::string, std::string>> variables{};  // more, such as GDK_SCALE
    // Under root, whom file modes do not stop: without the capabilities that pass them over, as
    // a player would run it.
    bool root_obeys_file_modes = false;
};

// The signals that end the game with 128 + N.
inline constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Whether this machine lets a process of the tests lay a private /etc over the machine's (it
// needs the right to mount, as root has outside a locked-down container).
bool private_etc_allowed(const std::filesystem::path& layers);

// The modes (octal 1600: its owner's only, marked for removal) of the SysV shared-memory
// segments that the process created and that still exist.
std::vector<unsigned> segment_modes(pid_t pid);

// The game running as a child process; killed if the test ends first.
class game_process {
  public:
    static constexpr int killed = 256;  // the status when signal N ended it: killed + N

    explicit game_process(const launch& how = {});
    ~game_process();
    game_process(const game_process&) = delete;
    game_process& operator=(const game_process&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, killed + N if signal N ended it, or -1 if it still runs after timeout.
    int wait_exit(std::chrono::milliseconds timeout = patience);
    bool core_dumped() const { return core_dumped_; }
    std::string errors() const;
    std::string output() const;

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool core_dumped_ = false;
    // The child's standard output and error, kept until the process object ends.
    temp_folder streams_{"streams"};

    [[noreturn]] void run_child(const launch& how);
};

// The game ended the way a quit signal ends it: status 128 + N, no core, nothing on stderr.
void expect_ended_by_quit_signal(game_process& game, int signal);
// Killed with SIGKILL, the game leaves no shared-memory segment behind.
void expect_kill_leaves_no_segment(game_process& game);

// A folder of the test's own for the game's settings (launch.settings_home); whatever a test
// did to its permissions, it goes.
class settings_folder {
  public:
    ~settings_folder();
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path file() const { return path() / "magicbats" / "settings"; }
    void write(const std::string& text) const;
    std::string read() const;  // empty if there is none

  private:
    temp_folder folder_{"settings"};
};

// A working directory with its own copy of the build's pictures (or none), for tests that
// spoil them.
struct scratch_dir {
    temp_folder folder{"e2e"};
    const std::filesystem::path& path = folder.path();
    explicit scratch_dir(bool with_pictures = true);
};
