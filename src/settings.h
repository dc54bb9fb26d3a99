#pragma once

#include <filesystem>
#include <optional>

// The window's size in pixels, as the player left it by its edges or by maximising it.
struct window_size {
    int w = 0, h = 0;
    bool operator==(const window_size&) const = default;
};

// What the game remembers from one start to the next: full screen or the window, the window's
// scale (hundredths, view.h) and the window's size ("window = 1024 x 700", which comes later
// than the scale and wins over it). Any may be missing: the defaults stand in for it.
struct settings {
    std::optional<bool> fullscreen;
    std::optional<int> scale;
    std::optional<window_size> window;
};

// Where they are kept: magicbats/settings in the platform's folder for settings (platform.h);
// empty when it has none.
std::filesystem::path settings_file();

// The settings in the file; none when there is no file. A line naming a setting the game does
// not know costs one line on stderr and is passed over. A damaged file costs one line on stderr
// and gives none. An unreadable one, or something else in its place, costs one line too and
// gives nothing: the game then leaves it as it is.
std::optional<settings> read_settings(const std::filesystem::path& file);

// Writes the file whole or not at all: a new file in the same folder, renamed over the old one.
// When it cannot, one line on stderr, and false.
bool write_settings(const std::filesystem::path& file, const settings& values);
