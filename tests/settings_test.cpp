// The settings file on its own: what each kind of line gives and what is said of a line passed
// over; read as Notepad may save it, written past a write cut short, and kept in a folder whose
// name has letters outside any one code page. Linux and Windows (under Wine) alike.

#include "settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <fcntl.h>
#include <unistd.h>
#endif

#include "file_names.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What read_settings said on stderr, and what it gave.
struct reading {
    std::string said;
    std::optional<settings> values;
};
#ifdef __EMSCRIPTEN__
// GoogleTest's capture closes its file once stderr is moved onto it, and emscripten's node file
// system then loses what is written there: this one keeps it open until it is read.
reading read_saying(const fs::path& file) {
    const temp_folder folder("stderr");
    const fs::path said = folder.path() / "said";
    std::fflush(stderr);
    const int kept = dup(2), into = open(said.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(into, 2);
    reading r;
    r.values = read_settings(file);
    std::fflush(stderr);
    dup2(kept, 2);
    close(kept);
    close(into);
    r.said = read_bytes(said);
    return r;
}
#else
reading read_saying(const fs::path& file) {
    testing::internal::CaptureStderr();
    reading r;
    r.values = read_settings(file);
    r.said = testing::internal::GetCapturedStderr();
    return r;
}
#endif

// The name Иван, as the game keeps names (UTF-8).
const std::string ivan(reinterpret_cast<const char*>(u8"\u0418\u0432\u0430\u043d"));

struct read_case {
    const char* what;
    std::string text;
    std::optional<bool> fullscreen;
    std::optional<int> scale;
    std::string said;  // each line after "magicbats: ", "@" for the file's path; or nothing
    std::optional<window_size> window = std::nullopt;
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
    {"every setting, the window's size as it is written",
     "fullscreen = no\nscale = 1.5\nwindow = 1024 x 700\n", false, 150, "", window_size{1024, 700}},
    {"a size written without spaces, at the largest", "window=32767x1\n", std::nullopt,
     std::nullopt, "", window_size{32767, 1}},
    {"a bad window size: 1024 x", "fullscreen = yes\nwindow = 1024 x\n", std::nullopt, std::nullopt,
     "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: x 700", "fullscreen = yes\nwindow = x 700\n", std::nullopt, std::nullopt,
     "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 0 x 600", "fullscreen = yes\nwindow = 0 x 600\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 1024 x 0", "fullscreen = yes\nwindow = 1024 x 0\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 32768 x 600", "fullscreen = yes\nwindow = 32768 x 600\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 1024 by 700", "fullscreen = yes\nwindow = 1024 by 700\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 1024 x 700 x 2", "fullscreen = yes\nwindow = 1024 x 700 x 2\n",
     std::nullopt, std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: -5 x 600", "fullscreen = yes\nwindow = -5 x 600\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 1024.5 x 700", "fullscreen = yes\nwindow = 1024.5 x 700\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
    {"a bad window size: 1000000 x 1", "fullscreen = yes\nwindow = 1000000 x 1\n", std::nullopt,
     std::nullopt, "@ is damaged at line 2; using the defaults\n"},
};

// The text with every "@" standing for the file's path.
std::string with_path(std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
    return text;
}

}  // namespace

TEST(settings, each_line_is_read_or_said_and_an_unknown_setting_is_passed_over) {
    const temp_folder folder("settings");
    const std::filesystem::path file = folder.path() / "settings";
    for (const read_case& c : read_cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary) << c.text;
        const auto [said, read] = read_saying(file);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->fullscreen, c.fullscreen);
        EXPECT_EQ(read->scale, c.scale);
        EXPECT_EQ(read->window, c.window);
        EXPECT_EQ(said, c.said.empty() ? "" : "magicbats: " + with_path(c.said, file_name(file)));
    }
}

// The same settings from the game's own line ends, Windows' CR LF, and either after a UTF-8 byte
// order mark, with a setting or the comment on the first line; nothing said about any.
TEST(settings, crlf_line_ends_and_a_byte_order_mark_read_as_the_same_settings) {
    const temp_folder folder("settings");
    const fs::path file = folder.path() / "settings";
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string& text : {std::string("fullscreen = yes\nscale = 1.5\n"),
                                    std::string("# saved\r\nfullscreen = yes\r\nscale = 1.5\r\n"),
                                    mark + "fullscreen = yes\r\nscale = 1.5\r\n",
                                    mark + "# saved\nfullscreen = yes\nscale = 1.5"}) {
        SCOPED_TRACE(text);
        write_bytes(file, text);
        const reading r = read_saying(file);
        EXPECT_EQ(r.said, "");
        ASSERT_TRUE(r.values);
        EXPECT_EQ(r.values->fullscreen, true);
        EXPECT_EQ(r.values->scale, 150);
    }
}

// A write cut short leaves NAME.<hex>.new; the next write removes it once it is older than any
// write takes, and leaves a young one (another game's, about to be renamed) and other names be.
TEST(settings, a_write_clears_the_new_files_left_by_writes_cut_short) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "emscripten's node file system stores a time set on a file 1000 times too "
                    "large, so no file is old; a page keeps its settings in its storage";
#endif
    const temp_folder folder("settings");
    const fs::path file = folder.path() / "settings";
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct left_file {
        const char* name;
        bool old;
        bool removed;
    };
    const std::vector<left_file> files = {
        {"settings.3fa9c01e77d2b4c5.new", true, true},
        {"settings.0.new", true, true},
        {"settings.5e1d.new", false, false},
        {"settings.new", true, false},
        {"settings.notes.new", true, false},
        {"other.3fa9.new", true, false},
        {"settings.3fa9", true, false},
    };
    for (const left_file& f : files) {
        write_bytes(folder.path() / f.name, "");
        if (f.old) fs::last_write_time(folder.path() / f.name, an_hour_ago);
    }
    ASSERT_TRUE(write_settings(file, {.fullscreen = true, .scale = {}, .window = {}}));
    for (const left_file& f : files)
        EXPECT_EQ(fs::exists(folder.path() / f.name), !f.removed) << f.name;
    EXPECT_NE(read_bytes(file).find("fullscreen = yes\n"), std::string::npos);
}

// A folder named in letters of no single code page (a Windows user Иван): written, read back,
// and named in a message with those letters and the system's separators.
TEST(settings, a_folder_named_in_any_letters_is_written_read_and_named_as_it_is) {
    const temp_folder folder("settings");
    const fs::path file = folder.path() / file_path(ivan) / "magicbats" / "settings";
    ASSERT_TRUE(write_settings(file, {.fullscreen = {}, .scale = 200, .window = {}}));
    const reading r = read_saying(file);
    EXPECT_EQ(r.said, "");
    ASSERT_TRUE(r.values);
    EXPECT_EQ(r.values->scale, 200);

    write_bytes(file, "scale = huge\n");
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    const std::string named = separator + ivan + separator + "magicbats" + separator + "settings";
    const std::string said = read_saying(file).said;
    EXPECT_NE(said.find(named + " is damaged at line 1"), std::string::npos) << said;
    EXPECT_EQ(said.find('~'), std::string::npos) << "a short (8.3) name: " << said;
}

// The window's size is written as it reads back, beside the other two, and a file from before
// the game remembered sizes reads as it did.
TEST(settings, the_window_size_is_written_beside_the_others_and_reads_back) {
    const temp_folder folder("settings");
    const fs::path file = folder.path() / "settings";
    ASSERT_TRUE(write_settings(
        file, {.fullscreen = false, .scale = 125, .window = window_size{1366, 705}}));
    const std::string text = read_bytes(file);
    EXPECT_NE(text.find("\nfullscreen = no\nscale = 1.25\nwindow = 1366 x 705\n"),
              std::string::npos)
        << text;
    const reading r = read_saying(file);
    EXPECT_EQ(r.said, "");
    ASSERT_TRUE(r.values);
    EXPECT_EQ(r.values->window, (window_size{1366, 705}));
    EXPECT_EQ(r.values->scale, 125);
    write_bytes(file, "# Magic Bats\nfullscreen = yes\nscale = 2\n");
    const reading old = read_saying(file);
    EXPECT_EQ(old.said, "");
    ASSERT_TRUE(old.values);
    EXPECT_EQ(old.values->window, std::nullopt);
    EXPECT_EQ(old.values->scale, 200);
}
