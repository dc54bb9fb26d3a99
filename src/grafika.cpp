#include "grafika.h"

#include <jpgalleg.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xalleg.h>

#include <fstream>
#include <sstream>
#include <string>

#include "input.h"

BITMAP* vscreen = nullptr;

// The library's window icon (an XPM), and ours, painted with the pictures.
extern "C" void* allegro_icon;
extern const char* magicbats_window_icon[];

namespace {

// The library's input thread, started by allegro_init, wakes every millisecond to poll and
// reads its input only every 10 ms. Letting those idle wake-ups be coalesced (timer slack)
// cuts the library's idle CPU use by more than half; the slack is restored before the timer
// thread starts, so the ticks stay on time.
int start_library() {
    // The game has no settings: the library runs on its defaults and never parses an
    // allegro.cfg (a damaged one can hang its parser).
    set_config_file("/dev/null");
    const int default_slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, input_thread_slack_ns);
    const int result = allegro_init();
    prctl(PR_SET_TIMERSLACK, static_cast<long>(default_slack));
    return result;
}

// Without a display the library fails before it can say why.
std::string library_reason() {
    return allegro_error[0] ? allegro_error : "no display or system driver could be started";
}

// The library shares the window's image with the X server through a segment it creates open to
// every local user and never marks for removal, so any unclean end would leave it behind. Once
// the server has attached it, narrow it to its owner and let it go with the last user.
void protect_window_memory() {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::istringstream row(line);
        long key = 0, perms = 0, size = 0, creator = 0;
        int id = -1;
        row >> key >> id >> perms >> size >> creator;
        shmid_ds info{};
        if (creator != getpid() || shmctl(id, IPC_STAT, &info) != 0) continue;
        if (info.shm_nattch < 2) continue;  // the server has not attached it
        info.shm_perm.mode = 0600;
        shmctl(id, IPC_SET, &info);
        shmctl(id, IPC_RMID, nullptr);
    }
}

}  // namespace

void grafika_be(int resx, int resy) {
    const ignored_signals ignored = save_ignored_signals();
    // Our icon and window class, set before the library makes its window, so that a desktop
    // matches the window to its launcher.
    allegro_icon = magicbats_window_icon;
    xwin_set_window_name("magicbats", "magicbats");
    if (start_library() != 0) throw graphics_error("cannot start the library: " + library_reason());
    if (install_keyboard() != 0)
        throw graphics_error("cannot use the keyboard: " + library_reason());
    if (install_mouse() < 0) throw graphics_error("cannot use the mouse: " + library_reason());
    jpgalleg_init();
    enable_hardware_cursor();
    set_color_depth(32);
    vscreen = create_bitmap(resx, resy);
    if (!vscreen) throw graphics_error("cannot make the back buffer: out of memory");
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, resx, resy, 0, 0) != 0) {
        throw graphics_error("cannot open a " + std::to_string(resx) + " x " +
                             std::to_string(resy) +
                             " window in 32-bit colour: " + library_reason());
    }
    protect_window_memory();
    set_window_title("Magic Bats");
    install_input_callbacks();
    install_quit_signals(ignored);
}

void grafika_ki() {
    if (vscreen) destroy_bitmap(vscreen);
    vscreen = nullptr;
    allegro_exit();
}

void draw_masked(BITMAP* picture, int x, int y) {
    masked_blit(picture, vscreen, 0, 0, x, y, picture->w, picture->h);
}

void present() { blit(vscreen, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H); }
