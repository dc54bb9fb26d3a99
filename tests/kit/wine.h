#pragma once

// The Windows game (scripts/build-windows.sh) under Wine, driven by the native tests: a private
// display with openbox, a Wine prefix, the release copied into a folder of the test's own and
// `wine magicbats.exe` started there as a child process; it is pointed at and read back with the
// rest of the kit, through the X window that Wine makes for it.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_process.h"
#include "private_display.h"
#include "temp_folder.h"

// Wine starts and ends a program in a second or two, more on a busy machine: its waits are longer.
inline constexpr std::chrono::milliseconds wine_patience{10000};

// 4:3 and large enough for a window at --scale 2 (1600 x 1200).
inline constexpr screen_size windows_screen{1920, 1440};

// A shell command's exit status (-1 if it could not run) and standard output.
struct command_result {
    int status = -1;
    std::string output;
};
command_result run_command(const std::string& shell_command);
// A word of a shell command: the text in single quotes.
std::string quoted(const std::string& text);

// The release folder as a player unpacks it from the zip, and the installer beside it.
const std::filesystem::path& windows_release();
const std::filesystem::path& windows_installer();
// The release's files, as paths from its folder ("./Data/ember1.bmp"), in byte order.
std::vector<std::string> files_under(const std::filesystem::path& folder);

// A path as the game sees it under Wine (winepath -w): "Z:\tmp\...".
std::string windows_path(const std::filesystem::path& path);
// The texts of the window with this title and of the windows in it (a message box's message and
// its button), one an item, read by tests/windows/window_text.cpp in the prefix; none when there
// is no such window.
std::vector<std::string> window_texts(const std::string& title);
// The text without the carriage returns of Windows' line ends.
std::string without_returns(std::string text);

// The Wine prefix the test's Wine programs run in: the run's own when WINEPREFIX names one
// (scripts/test-windows.sh makes it), or else a fresh one of the test's own. The environment
// names it, with Wine quiet, neither Mono nor Gecko asked for and no menu entries written, and a
// HOME of its own, so nothing of the runner's is read or written. When the object goes, whatever
// still runs in the prefix is ended and the settings the game remembered are removed.
class wine_prefix {
  public:
    wine_prefix();
    ~wine_prefix();
    wine_prefix(const wine_prefix&) = delete;
    wine_prefix& operator=(const wine_prefix&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Waits until every program in the prefix has ended (an uninstaller runs on in a copy).
    void wait_for_programs() const;
    // Ends every program in the prefix, and its wineserver, which writes the registry out: the
    // next program reads it afresh.
    void end_programs() const;

  private:
    temp_folder home_{"wine-home"};
    std::optional<temp_folder> own_;
    std::filesystem::path path_;
    std::vector<std::pair<std::string, std::optional<std::string>>> replaced_;

    void set(const std::string& name, const std::string& value);
};

// What every Windows test stands on; the display comes first and goes last.
struct wine_desktop {
    private_display display{window_manager::openbox, windows_screen};
    wine_prefix prefix;
};

// A copy of the release in a folder of the test's own, which the test may spoil.
class release_copy {
  public:
    release_copy();
    const std::filesystem::path& path() const { return path_; }

  private:
    temp_folder folder_{"windows-game"};
    std::filesystem::path path_ = folder_.path() / "game";
};

// The game started under Wine in a folder: `wine PROGRAM ARGS...`, PROGRAM ./magicbats.exe there
// unless given.
struct wine_launch {
    std::filesystem::path cwd;
    std::vector<std::string> args{};
    std::vector<std::pair<std::string, std::string>> variables{};  // such as WINEDEBUG
    std::string program = "./magicbats.exe";
};

class wine_game {
  public:
    explicit wine_game(const wine_launch& how);
    ~wine_game();
    wine_game(const wine_game&) = delete;
    wine_game& operator=(const wine_game&) = delete;

    game_process& process() { return game_; }
    bool running() { return game_.wait_exit(std::chrono::milliseconds(0)) < 0; }
    std::string errors() const { return game_.errors(); }
    // The window with this title once Wine has made it; 0 if it never came.
    unsigned long window(const std::string& title = "Magic Bats");
    // The exit status once it has ended, waiting up to 30 s. If it has not ended by then it hung:
    // the stacks of its threads are added to the test's failures, it is killed, and the status
    // is -1.
    int end_status();

  private:
    game_process game_;
    bool ended_ = false;
};

// The stacks of every thread of the game running in the prefix, from winedbg, its own frames
// named from the symbols of the unstripped build: where a hang waits is its cause.
std::string game_threads();
