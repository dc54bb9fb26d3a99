// The settings file as read_settings reads it: what each kind of line gives, and what it says on
// standard error about a line it passes over or a file it cannot use.

#include "settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "temp_folder.h"

namespace {

struct read_case {
    const char* what;
    std::string text;
    std::optional<bool> fullscreen;
    std::optional<int> scale;
    std::string said;  // each line after "magicbats: ", "@" for the file's path; or nothing
};
const read_case read_cases[] = {
    {"both settings, a comment and a blank line", "# kept\n\nfullscreen = yes\nscale = 1.5\n", true,
     150, ""},
    {"spaces and tabs around the name and the value", "  scale\t=  2 \r\n", std::nullopt, 200, ""},
    {"a setting the game does not know, between two it does",
     "fullscreen = no\nvolume = 3\nscale = 2\n", false, 200,
     "@ line 2: unknown setting 'volume', passed over\n"},
    {"two it does not know", "colour=blue\nfullscreen = yes\n  sound = off\n", true, std::nullopt,
     "@ line 1: unknown setting 'colour', passed over\nmagicbats: @ line 3: unknown setting "
     "'sound', passed over\n"},
    {"a bad value after an unknown setting", "volume = 3\nfullscreen = maybe\n", std::nullopt,
     std::nullopt,
     "@ line 1: unknown setting 'volume', passed over\nmagicbats: @ is damaged at line 2; using "
     "the defaults\n"},
    {"a line without '='", "fullscreen yes\n", std::nullopt, std::nullopt,
     "@ is damaged at line 1; using the defaults\n"},
    {"a name with a space in it", "full screen = yes\n", std::nullopt, std::nullopt,
     "@ is damaged at line 1; using the defaults\n"},
};

// The text with every "@" standing for the file's path.
std::string with_path(std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
    return text;
}

}  // namespace

TEST(settings_file, each_line_is_read_or_said_and_an_unknown_setting_is_passed_over) {
    const temp_folder folder("settings");
    const std::filesystem::path file = folder.path() / "settings";
    for (const read_case& c : read_cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary) << c.text;
        testing::internal::CaptureStderr();
        const std::optional<settings> read = read_settings(file);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->fullscreen, c.fullscreen);
        EXPECT_EQ(read->scale, c.scale);
        EXPECT_EQ(said, c.said.empty() ? "" : "magicbats: " + with_path(c.said, file.string()));
    }
}
