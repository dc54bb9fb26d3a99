/*
 * Runs a program as a child process in a controlled environment and reports how it ended. The
 * constructor forks; the child goes through run_child, which sets up folder, variables, signals
 * and standard files before it becomes the program. wait_exit reaps the child and stores its
 * status, on which core_dumped and the destructor depend. Output goes to files in streams_, which
 * the parent reads back.
 */
#include "game_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "image.h"

namespace fs = std::filesystem;

namespace {

// In this process's own mount namespace, lays a private /etc over the machine's: its files show
// through, and allegro.cfg holds config. The layers live in a tmpfs mounted on the empty folder
// layers, so the real /etc is never written and nothing stays behind when the process ends.
bool private_etc_with(const fs::path& layers, const std::string& config) {
    // Without MS_PRIVATE the overlay could propagate back to the machine's own mount namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (mount("magicbats-etc", layers.c_str(), "tmpfs", 0, "mode=0700") != 0) return false;
    // Overlayfs needs its upper and work folders on one filesystem, hence both in the tmpfs.
    const fs::path upper = layers / "upper", work = layers / "work";
    std::error_code error;
    fs::create_directory(upper, error);
    fs::create_directory(work, error);
    std::ofstream(upper / "allegro.cfg", std::ios::binary) << config;
    const std::string options =
        "lowerdir=/etc,upperdir=" + upper.string() + ",workdir=" + work.string();
    return mount("overlay", "/etc", "overlay", 0, options.c_str()) == 0;
}

}  // namespace

const fs::path& game_binary() {
    static const fs::path binary = built("magicbats");
    return binary;
}

settings_folder::~settings_folder() {
    std::error_code ignored;
    // The folder comes first: without search permission on it the file's mode cannot be changed.
    // This body runs before folder_ is destroyed, so the removal finds the permissions restored.
    for (const fs::path& p : {file().parent_path(), file()})
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
}

void settings_folder::write(const std::string& text) const {
    fs::create_directories(file().parent_path());
    write_file(file(), text);
}

std::string settings_folder::read() const { return file_bytes(file()); }

scratch_dir::scratch_dir(bool with_pictures) {
    if (with_pictures) fs::copy(pictures_folder(), path / "Data");
}

bool private_etc_allowed(const fs::path& layers) {
    const pid_t child = fork();
    if (child == 0) {
        // Tried in the child, so the mounts vanish with it. Reading p shows the upper layer works,
        // and hosts that the lower one shows through.
        const bool works = private_etc_with(layers, "probe") &&
                           std::ifstream("/etc/allegro.cfg").get() == 'p' &&
                           fs::exists("/etc/hosts");
        _exit(works ? 0 : 1);
    }
    int raw = 0;
    return child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

std::vector<unsigned> segment_modes(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    std::vector<unsigned> modes;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key, id, size, creator;
        std::string perms;
        row >> key >> id >> perms >> size >> creator;
        // The mode is octal text: 1600 becomes 896.
        if (creator == pid) modes.push_back(std::stoul(perms, nullptr, 8));
    }
    return modes;
}

game_process::game_process(const launch& how) {
    pid_ = fork();
    // streams_ already exists, since members are initialised before this body. run_child never
    // returns, so the child cannot go on into the test.
    if (pid_ == 0) run_child(how);
}

game_process::~game_process() {
    // Once reaped, the id may belong to another process, so it is no longer killed.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int game_process::wait_exit(std::chrono::milliseconds timeout) {
    within(
        [&] {
            int raw = 0;
            // A child can be reaped only once, so a stored status answers later calls.
            if (status_ >= 0 || waitpid(pid_, &raw, WNOHANG) != pid_) return status_ >= 0;
            // Exit codes stop at 255, so the two ranges cannot overlap: SIGKILL, signal 9, gives
            // 265.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : killed + WTERMSIG(raw);
            core_dumped_ = WIFSIGNALED(raw) && WCOREDUMP(raw);
            return true;
        },
        timeout);
    return status_;
}

std::string game_process::errors() const { return file_bytes(streams_.path() / "stderr"); }

std::string game_process::output() const { return file_bytes(streams_.path() / "stdout"); }

void game_process::run_child(const launch& how) {
    if (chdir(how.cwd.c_str()) != 0) _exit(127);
    if (!how.with_display) unsetenv("DISPLAY");
    if (!how.home.empty()) setenv("HOME", how.home.c_str(), 1);
    if (!how.config_dir.empty()) setenv("ALLEGRO", how.config_dir.c_str(), 1);
    const fs::path& settings = how.settings_home.empty() ? streams_.path() : how.settings_home;
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    for (const auto& [name, value] : how.variables) setenv(name.c_str(), value.c_str(), 1);
    // The bounding set limits what root gains at execv, so the game starts without these
    // capabilities while this process still has them for the mounts below.
    if (how.root_obeys_file_modes && geteuid() == 0 &&
        (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0 ||
         prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0))
        _exit(126);
    if (!how.etc_layers.empty() && !private_etc_with(how.etc_layers, how.etc_config)) _exit(126);
    // Whatever the runner ignores, the game starts as from a terminal unless asked.
    for (int s : quit_signals) signal(s, SIG_DFL);
    // This must follow the loop, which resets SIGINT too. Ignored signals stay ignored across
    // execv, as does the mask of blocked ones, which is emptied next.
    if (how.sigint_ignored) signal(SIGINT, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    const int out = open((streams_.path() / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    const int err = open((streams_.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(how.stderr_to >= 0 ? how.stderr_to : err, 2);
    if (how.stderr_on_terminal) {
        // The master side is left open across execv, so the terminal does not hang up under the
        // game.
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) _exit(126);
        dup2(open(ptsname(terminal), O_RDWR | O_NOCTTY), 2);
    }
    close(in);
    close(out);
    close(err);
    // Closed last, because open takes the lowest free number and would otherwise refill these.
    for (int fd : how.closed) close(fd);
    std::vector<char*> argv{const_cast<char*>(how.program.c_str())};
    for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(how.program.c_str(), argv.data());
    _exit(127);
}

void expect_ended_by_quit_signal(game_process& game, int signal) {
    EXPECT_EQ(game.wait_exit(), 128 + signal);
    EXPECT_FALSE(game.core_dumped());
    EXPECT_EQ(game.errors(), "");
}

void expect_kill_leaves_no_segment(game_process& game) {
    kill(game.pid(), SIGKILL);
    EXPECT_EQ(game.wait_exit(), game_process::killed + SIGKILL);
    // A segment marked for removal lasts until its last user detaches, so the table is polled.
    EXPECT_TRUE(within([&] { return segment_modes(game.pid()).empty(); }));
}
