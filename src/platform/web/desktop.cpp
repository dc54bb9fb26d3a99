#include "platform/desktop.h"

#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "web.h"

// The page's conventions: the pictures packed with it, the screen's pixel ratio as the scale,
// the settings file kept in the page's storage (localStorage), a fatal error shown on the page.

namespace {

const std::filesystem::path settings_home = "/home/web_user/.config";

std::filesystem::path settings_path() { return settings_home / "magicbats" / "settings"; }

// The file's text as last kept in the page's storage; null before it was read.
bool read_once = false;
bool maybe_written = false;
std::string kept;

// Null when nothing is stored (or only an empty file).
EM_JS(char*, stored_settings, (), {
    const text = Module.page.storedSettings();
    return text ? allocateUTF8(text) : 0;
});

EM_JS(void, store_settings, (const char* text), { Module.page.storeSettings(UTF8ToString(text)); });

EM_JS(void, show_error_on_page, (const char* text), { Module.page.showError(UTF8ToString(text)); });

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The stored file, put where the game reads it, before the game reads it.
void restore_settings() {
    read_once = true;
    char* text = stored_settings();
    if (!text) return;
    kept = text;
    std::free(text);
    std::error_code ignored;
    std::filesystem::create_directories(settings_path().parent_path(), ignored);
    std::ofstream(settings_path(), std::ios::binary) << kept;
}

}  // namespace

void settings_may_have_changed() { maybe_written = true; }

void keep_written_settings() {
    if (!maybe_written) return;
    maybe_written = false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(settings_path(), error)) return;
    const std::string text = file_text(settings_path());
    if (text == kept) return;
    kept = text;
    store_settings(text.c_str());
}

std::filesystem::path settings_folder() {
    if (!read_once) restore_settings();
    return settings_home;
}

// The screen's pixels per CSS pixel: 2 on most phones and high-density screens.
EM_JS(int, pixel_ratio_percent, (), { return Math.round(Module.page.pixelRatio() * 100); });

int desktop_scale() { return pixel_ratio_percent(); }

// The pictures are packed with the page, into the folder the game looks for first.
std::string installed_picture_folder(const std::string&) { return "/Data"; }

void show_error_window(const std::string& text) { show_error_on_page(text.c_str()); }

const char* settings_folder_rule() { return "the browser's storage for this page"; }

const char* no_settings_folder() { return "the browser keeps no storage for this page"; }

// The page itself tells how to play.
const char* manual_name() { return "the game's page"; }

// The page is the only place a player looks: an error always shows on it.
bool error_window_by_default() { return true; }

// The page has no second process.
bool run_as_error_window(int, char**) { return false; }
