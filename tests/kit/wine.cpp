/*
 * Lets native tests run the Windows build under Wine: it finds the built files, prepares a Wine
 * prefix through environment variables, starts the game in it and reports how the game ended.
 * Nearly all outside tools go through run_command, whose shell inherits those variables, so a
 * wine_prefix has to be set up before the other Wine calls and outlive them. When a game hangs,
 * game_threads asks winedbg for its stacks, and the symbols table read from the unstripped program
 * puts function names to the frames.
 */
#include "wine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where scripts/build-windows.sh leaves its work, and the version it builds (the native build's).
const fs::path windows_build = WINDOWS_BUILD_DIR;
// The staged folder and the installer both take this name, so a WINDOWS_VERSION that differs from
// the version built makes built_file throw.
const std::string release_name = "magicbats-" WINDOWS_VERSION "-windows-x64";

// The first executable match in PATH order wins. Empty entries are skipped, and an unset PATH ends
// in the same exception as a missing program.
fs::path on_path(const std::string& program) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error(program + " is not installed (scripts/setup.sh windows)");
}

// Hands back its own argument, so the reference lasts only as long as the path passed in; a caller
// with a temporary has to copy the result at once.
const fs::path& built_file(const fs::path& p) {
    if (!fs::exists(p))
        throw std::runtime_error(p.string() + " is missing: run scripts/build-windows.sh");
    return p;
}

// The game's functions by address, from the unstripped build; the image loads at its preferred
// base, so an offset into it is an address here.
class symbols {
  public:
    symbols() {
        const command_result listing =
            run_command("x86_64-w64-mingw32-nm -C " +
                        quoted((windows_build / "game" / "magicbats.exe").string()));
        // Keeps code symbols, local (t) and global (T), and leaves out names that begin with a
        // dot. If nm fails there are no matching lines, and name_at then gives empty names.
        const std::regex function("^([0-9a-f]{16}) [tT] ([^.].*)$");
        std::istringstream lines(listing.output);
        std::smatch m;
        for (std::string line; std::getline(lines, line);) {
            if (std::regex_match(line, m, function))
                by_address_.emplace_back(std::stoull(m[1], nullptr, 16), m[2]);
        }
        std::sort(by_address_.begin(), by_address_.end());
    }
    // The function an address lies in: the last one that starts at or before it.
    std::string name_at(std::uint64_t address) const {
        // The "\xff" sorts after the function names, so a function that starts exactly at the
        // address is not counted as after it. With functions at 0x1000 and 0x1040, 0x103f gives
        // the first, 0x1040 the second, and 0xfff an empty name.
        const auto after = std::upper_bound(by_address_.begin(), by_address_.end(),
                                            std::make_pair(address, std::string("\xff")));
        return after == by_address_.begin() ? "" : std::prev(after)->second;
    }

  private:
    std::vector<std::pair<std::uint64_t, std::string>> by_address_;
};

constexpr std::uint64_t image_base = 0x140000000;

// A frame of winedbg's backtrace in the game's own code gets the name of its function.
std::string named_frame(const std::string& line) {
    // Built on the first call and kept, so nm runs once however many frames are named.
    static const symbols game_symbols;
    static const std::regex in_game(R"(in magicbats \(\+0x([0-9a-f]+)\))");
    std::smatch m;
    if (!std::regex_search(line, m, in_game)) return line;
    // The offset is counted from the image's base while nm lists full addresses: +0x1450 is looked
    // up as 0x140001450.
    return line + " " + game_symbols.name_at(image_base + std::stoull(m[1], nullptr, 16));
}

}  // namespace

// Collects standard output only; a command that wants its errors in the result adds 2>&1. Reading
// ends when every process holding the pipe has closed it, so a program left in the background with
// this output open keeps the call waiting.
command_result run_command(const std::string& shell_command) {
    FILE* pipe = popen(shell_command.c_str(), "r");
    if (!pipe) return {};
    command_result result;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, got);
    const int raw = pclose(pipe);
    // A shell ended by a signal has no exit status and gives -1, which no normal exit can give.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

const fs::path& windows_release() {
    static const fs::path folder = windows_build / "stage" / release_name;
    // The path is made once, but whether it exists is checked at each call.
    return built_file(folder);
}

const fs::path& windows_installer() {
    static const fs::path setup = windows_build / (release_name + "-setup.exe");
    return built_file(setup);
}

// Lists regular files only, so empty folders leave no trace. Sorting makes two listings
// comparable, as the iterator promises no order; data/a.bmp under the folder comes out as
// ./data/a.bmp.
std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back("./" + entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string windows_path(const fs::path& path) {
    const command_result answer =
        run_command("winepath -w " + quoted(path.string()) + " 2>/dev/null");
    // The returns go first: with "\r\n" at the end, trimming newlines alone would leave a '\r' on
    // the path.
    std::string text = without_returns(answer.output);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (answer.status != 0 || text.empty())
        throw std::runtime_error("winepath found no Windows path for " + path.string());
    return text;
}

std::vector<std::string> window_texts(const std::string& title) {
    static const fs::path reader = built_file(windows_build / "game" / "window_text.exe");
    // The exit status is not looked at: a reader that fails or is stopped after 10 s gives the
    // lines it had printed, perhaps none.
    const command_result answer = run_command(
        "cd " + quoted(reader.parent_path().string()) + " && timeout 10 wine " +
        quoted("./" + reader.filename().string()) + " " + quoted(title) + " 2>/dev/null");
    std::istringstream lines(without_returns(answer.output));
    std::vector<std::string> texts;
    for (std::string line; std::getline(lines, line);) texts.push_back(line);
    return texts;
}

std::string without_returns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

wine_prefix::wine_prefix() {
    set("HOME", home_.path().string());
    set("WINEARCH", "win64");
    set("WINEDEBUG", "-all");
    // No Mono or Gecko to install, and no menu entries or icons for the desktop.
    set("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
    const char* given = std::getenv("WINEPREFIX");
    // An empty WINEPREFIX counts as none given.
    if (given && *given) {
        path_ = given;
        // Nothing of an earlier test runs on, on a display of its own that has gone.
        end_programs();
        return;
    }
    own_.emplace("wine-prefix");
    path_ = own_->path() / "prefix";
    set("WINEPREFIX", path_.string());
    if (run_command("wineboot -i >/dev/null 2>&1").status != 0)
        throw std::runtime_error("wineboot could not make a prefix in " + path_.string());
    // Returns once the prefix's Wine server has ended, so the first test does not start amid
    // wineboot's leftovers.
    wait_for_programs();
}

wine_prefix::~wine_prefix() {
    // Comes before the rest: running programs could still write to the folders removed below, and
    // wineserver finds the prefix by the WINEPREFIX that is put back at the end.
    end_programs();
    std::error_code ignored;
    // A given prefix outlives this object, so what the game stored for each user is removed. The
    // error code keeps a missing folder from throwing here.
    for (const auto& user : fs::directory_iterator(path_ / "drive_c" / "users", ignored))
        fs::remove_all(user.path() / "AppData" / "Roaming" / "magicbats", ignored);
    // Undone in reverse, so a variable set twice ends with its first value: 1, set to 2 and then
    // 3, goes back to 2 and then to 1.
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
        if (it->second) {
            setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            // A variable that did not exist before is removed, not left empty.
            unsetenv(it->first.c_str());
        }
    }
}

void wine_prefix::wait_for_programs() const { run_command("wineserver -w >/dev/null 2>&1"); }

void wine_prefix::set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    replaced_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
}

void wine_prefix::end_programs() const {
    // The kill only asks the server to stop, and the wait sees it gone. The semicolon runs the
    // wait even when there was no server to kill.
    run_command("wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1");
}

release_copy::release_copy() { fs::copy(windows_release(), path_, fs::copy_options::recursive); }

namespace {

// Wine is the program started, so the Windows program becomes its first argument and the caller's
// arguments follow in order.
launch wine_started(const wine_launch& how) {
    static const fs::path wine = on_path("wine");
    launch l{.cwd = how.cwd, .program = wine, .args = {how.program}, .variables = how.variables};
    l.args.insert(l.args.end(), how.args.begin(), how.args.end());
    return l;
}

}  // namespace

wine_game::wine_game(const wine_launch& how) : game_(wine_started(how)) {}

// A window that never came, or a check that saw nothing: the log says whether the game had ended.
wine_game::~wine_game() {
    // Stays silent when end_status has already dealt with the end, or when the test has not
    // failed.
    if (ended_ || !::testing::Test::HasFailure()) return;
    const int status = game_.wait_exit(0ms);
    if (status >= 0)
        std::cout << "  the game had ended with status " << status << ": "
                  << errors().substr(0, 300) << "\n";
}

unsigned long wine_game::window(const std::string& title) {
    // Allows 30 s instead of the usual patience, passed on as 30000 ms.
    return wait_for_window(title, static_cast<int>(std::chrono::milliseconds(30s).count()));
}

int wine_game::end_status() {
    ended_ = true;
    const int status = game_.wait_exit(30s);
    if (status >= 0) return status;
    // The stacks are taken before the kill, since winedbg can attach only to a living process. The
    // failure is recorded here, so a caller that ignores the -1 still fails.
    ADD_FAILURE() << "the game has not ended after 30 s; its threads:\n" << game_threads();
    kill(game_.pid(), SIGKILL);
    game_.wait_exit();
    return -1;
}

std::string game_threads() {
    const command_result processes = run_command("winedbg --command 'info process' 2>/dev/null");
    std::istringstream lines(processes.output);
    std::string pid;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("magicbats.exe") != std::string::npos) {
            std::istringstream(line) >> pid;
            break;
        }
    }
    // The id goes into a shell command, so anything but lowercase hex digits stops here. winedbg
    // prints it without the 0x, which is added below.
    if (pid.empty() || pid.find_first_not_of("0123456789abcdef") != std::string::npos)
        return "    (winedbg lists no magicbats.exe)\n";
    const command_result dump = run_command(
        "printf 'attach 0x" + pid + "\\nbt all\\ndetach\\nquit\\n' | timeout 60 winedbg 2>&1");
    // Each thread's part begins "Backtracing for thread ... in process ... (...magicbats.exe)".
    static const std::regex frame("^(Backtracing|=>| +[0-9]+ 0x).*");
    std::istringstream report(dump.output);
    std::string stacks;
    // Says whether the lines being read belong to a thread of the game; each "Backtracing" line
    // sets it anew, so other processes' stacks are dropped.
    bool ours = false;
    for (std::string line; std::getline(report, line);) {
        // A '.' in the pattern does not match '\r', so a return left at the end would make the
        // whole line fail to match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Backtracing", 0) == 0)
            ours = line.find("magicbats.exe") != std::string::npos;
        if (ours && std::regex_match(line, frame)) stacks += "    " + named_frame(line) + "\n";
    }
    return stacks;
}
