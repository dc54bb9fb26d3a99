#include "settings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "display/views.h"
#include "file_names.h"
#include "platform/desktop.h"
#include "size_text.h"

namespace fs = std::filesystem;

namespace {

// Far more than the game writes: anything larger is not its file.
constexpr std::size_t largest_file = 4096;

void say(const std::string& what) { std::fprintf(stderr, "magicbats: %s\n", what.c_str()); }

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // An all-blank text must stop here: substr with npos as its start would throw.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Far more than any screen: anything larger is not a window's size.
constexpr int largest_window_side = 32767;

// A whole number of 1 to largest_window_side at the start of the text, which is then past it.
std::optional<int> read_side(std::string_view& text) {
    std::size_t digits = 0;
    while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits == 6) return std::nullopt;
    int side = 0;
    for (std::size_t n = 0; n < digits; ++n) side = side * 10 + (text[n] - '0');
    text.remove_prefix(digits);
    if (side < 1 || side > largest_window_side) return std::nullopt;
    return side;
}

// "1024 x 700", as size_text writes it; "1024x700" too.
std::optional<window_size> read_window_size(std::string_view text) {
    const std::optional<int> w = read_side(text);
    text = trimmed(text);
    if (!w || text.empty() || text[0] != 'x') return std::nullopt;
    text = trimmed(text.substr(1));
    const std::optional<int> h = read_side(text);
    if (!h || !text.empty()) return std::nullopt;
    return window_size{*w, *h};
}

enum class line_kind { understood, unknown_name, damaged };

// One "name = value" line into the settings. A name the game does not know (from a later
// version, or a typing slip) is passed over, and the caller says so.
line_kind read_line(std::string_view line, settings& values, std::string_view& name) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') return line_kind::understood;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return line_kind::damaged;
    name = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (name == "fullscreen") {
        if (value != "yes" && value != "no") return line_kind::damaged;
        values.fullscreen = value == "yes";
    } else if (name == "scale") {
        values.scale = read_scale(value);
        if (!values.scale) return line_kind::damaged;
    } else if (name == "window") {
        values.window = read_window_size(value);
        if (!values.window) return line_kind::damaged;
    } else if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
        return line_kind::damaged;
    } else {
        return line_kind::unknown_name;
    }
    return line_kind::understood;
}

// The file's bytes, or the reason they cannot be had.
std::optional<std::string> contents(const fs::path& file, std::string& problem) {
    std::FILE* f = open_file(file, "rb");
    if (!f) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes(largest_file + 1, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    const bool failed = std::ferror(f);
    const int error = errno;
    std::fclose(f);
    if (failed) {
        problem = std::strerror(error);
        return std::nullopt;
    }
    return bytes;
}

std::string text_of(const settings& values) {
    std::string text =
        std::string("# Magic Bats: how it was last shown (see ") + manual_name() + ").\n";
    if (values.fullscreen)
        text += std::string("fullscreen = ") + (*values.fullscreen ? "yes" : "no") + "\n";
    if (values.scale) text += "scale = " + scale_text(*values.scale) + "\n";
    if (values.window) text += "window = " + size_text(values.window->w, values.window->h) + "\n";
    return text;
}

// A name of its own beside the file, so two games saving at once never share one.
fs::path new_file_beside(const fs::path& file) {
    std::random_device random;
    std::ostringstream name;
    name << file.filename().string() << '.' << std::hex << random() << random() << ".new";
    return file.parent_path() / name.str();
}

// Whether the name is one new_file_beside gives the file: NAME.<hex digits>.new.
bool is_new_file_of(const fs::path& candidate, const fs::path& file) {
    const std::string name = candidate.filename().string(), stem = file.filename().string() + ".";
    if (!name.starts_with(stem) || !name.ends_with(".new")) return false;
    const std::string_view digits =
        std::string_view(name).substr(stem.size(), name.size() - stem.size() - 4);
    return !digits.empty() &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A write cut short (the game killed, the disk full) leaves its new file behind. Those older
// than any write takes are removed; a younger one may be another game's, about to be renamed.
void remove_left_new_files(const fs::path& file) {
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (!is_new_file_of(entry->path(), file)) continue;
        std::error_code ignored;
        const auto written = fs::last_write_time(entry->path(), ignored);
        if (!ignored && now - written > std::chrono::minutes(1)) fs::remove(entry->path(), ignored);
    }
}

// A byte order mark, which Notepad may put before the text.
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

}  // namespace

fs::path settings_file() {
    const fs::path folder = settings_folder();
    // An empty folder stays empty; appending to it would give a path relative to the current
    // directory.
    return folder.empty() ? folder : folder / "magicbats" / "settings";
}

std::optional<settings> read_settings(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) return settings{};
    if (error || status.type() != fs::file_type::regular) {
        say("cannot read " + file_name(file) + ": " +
            (error ? error.message() : std::string("not a regular file")) + "; using the defaults");
        return std::nullopt;
    }
    std::string problem;
    const std::optional<std::string> bytes = contents(file, problem);
    if (!bytes) {
        say("cannot read " + file_name(file) + ": " + problem + "; using the defaults");
        return std::nullopt;
    }
    settings values;
    if (bytes->size() > largest_file || bytes->find('\0') != std::string::npos) {
        say(file_name(file) + " is damaged: not a settings file; using the defaults");
        return settings{};
    }
    std::istringstream lines(bytes->starts_with(utf8_mark) ? bytes->substr(utf8_mark.size())
                                                           : *bytes);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string_view name;
        const line_kind kind = read_line(line, values, name);
        if (kind == line_kind::damaged) {
            say(file_name(file) + " is damaged at line " + std::to_string(number) +
                "; using the defaults");
            return settings{};
        }
        if (kind == line_kind::unknown_name) {
            say(file_name(file) + " line " + std::to_string(number) + ": unknown setting '" +
                std::string(name) + "', passed over");
        }
    }
    return values;
}

bool write_settings(const fs::path& file, const settings& values) {
    const auto cannot = [&](const std::string& why) {
        say("cannot save the settings in " + file_name(file) + ": " + why);
        return false;
    };
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return cannot(error.message());
    remove_left_new_files(file);
    const fs::path fresh = new_file_beside(file);
    std::FILE* f = open_file(fresh, "wb");
    if (!f) return cannot(std::strerror(errno));
    const std::string text = text_of(values);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int write_error = errno;
    const bool closed = std::fclose(f) == 0;
    const int close_error = errno;
    if (!written || !closed) {
        fs::remove(fresh, error);
        return cannot(std::strerror(written ? close_error : write_error));
    }
    fs::rename(fresh, file, error);
    if (error) {
        const std::string why = error.message();
        fs::remove(fresh, error);
        return cannot(why);
    }
    return true;
}
