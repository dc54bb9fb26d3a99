// End to end without a display: what the game answers before it ever needs one (its options),
// what it says when there is none, and the painter's own failure. These run with DISPLAY unset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/views.h"
#include "game_process.h"
#include "image.h"

namespace fs = std::filesystem;

namespace {

// Both the help and the refusals are compared with this text at their start only, so the game may
// print more after it, but a change to its wording or line breaks must be made here too.
const std::string usage_line =
    "Usage: magicbats [--fullscreen] [--scale N] [--error-window]\n"
    "       magicbats -h | --help | --version\n";

// The range comes from the game's own limits, so moving a limit moves the expected message with
// it. The value is quoted as it was typed: "2x" ends the line with not '2x'.
std::string scale_refused(const std::string& value) {
    return "magicbats: --scale takes a number from " + scale_text(min_window_scale) + " to " +
           scale_text(max_window_scale) + " such as 1.5, not '" + value + "'\n";
}

}  // namespace

TEST(no_display, the_tests_here_run_without_one) { EXPECT_EQ(std::getenv("DISPLAY"), nullptr); }

TEST(no_display, the_game_says_why_and_exits_with_status_1) {
    game_process game(launch{.with_display = false});
    EXPECT_EQ(game.wait_exit(), 1);
    EXPECT_EQ(game.errors(),
              "error: cannot start the library: no display or system driver could be started\n");
}

// Just outside the range on both sides, by a hundredth and by more, and what is not a number
// with at most two decimals, in both forms.
TEST(options, a_bad_scale_gets_the_usage_on_stderr_and_status_2) {
    // The limits count in hundredths, so one less or one more is the nearest value outside the
    // range that two decimals can write.
    const std::string below = scale_text(min_window_scale - 1),
                      above = scale_text(max_window_scale + 1);
    const struct {
        std::vector<std::string> args;
        // What the message must quote. A last --scale with nothing after it is quoted as empty,
        // just like an empty argument; in the last case a good scale first does not hide the bad
        // one after it.
        std::string value;
    } cases[] = {
        {{"--scale", below}, below},
        {{"--scale", above}, above},
        {{"--scale=" + below}, below},
        {{"--scale=" + above}, above},
        {{"--scale", "0"}, "0"},
        {{"--scale", "0.9"}, "0.9"},
        {{"--scale", "4.1"}, "4.1"},
        {{"--scale", "5"}, "5"},
        {{"--scale", "1.255"}, "1.255"},
        {{"--scale", "x"}, "x"},
        {{"--scale", "2x"}, "2x"},
        {{"--scale", ""}, ""},
        {{"--scale=-1"}, "-1"},
        {{"--scale"}, ""},
        {{"--fullscreen", "--scale", "9"}, "9"},
        {{"--scale", "1", "--scale=" + above}, above},
    };
    for (const auto& c : cases) {
        std::string line;
        // The quotes keep an empty argument visible in the trace: '--scale' '' differs from
        // '--scale' alone.
        for (const std::string& a : c.args) line += " '" + a + "'";
        SCOPED_TRACE(line);
        game_process game(launch{.with_display = false, .args = c.args});
        EXPECT_EQ(game.wait_exit(), 2);
        EXPECT_EQ(game.output(), "");
        const std::string errors = game.errors();
        // Searching backwards from position 0 can match only at the very start, so this means
        // "begins with"; a match further on gives npos and fails.
        EXPECT_EQ(errors.rfind(scale_refused(c.value) + usage_line, 0), 0u) << errors;
    }
}

TEST(options, help_and_version_answer_alone_on_stdout_with_status_0) {
    for (const char* question : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(question);
        game_process game(launch{.with_display = false, .args = {question}});
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_EQ(game.errors(), "");
        const std::string answer = game.output();
        if (std::string(question) != "--version") {
            EXPECT_EQ(answer.rfind(usage_line, 0), 0u) << answer;
            // The three options already stand in the usage line; F11 and ESC do not, so they must
            // come from the text that follows it.
            for (const char* named : {"--fullscreen", "--scale N", "--error-window", "F11", "ESC"})
                EXPECT_NE(answer.find(named), std::string::npos) << named;
        } else {
            // The version macro must be a string literal, since it is joined to its neighbours at
            // compile time. This answer is compared whole, unlike the help.
            EXPECT_EQ(answer, "magicbats " MAGICBATS_VERSION "\n");
        }
    }
}

// A question asked beside anything else is not a question: the usage, status 2. An argument the
// game does not know is the one named, wherever it stands.
TEST(options, help_or_version_beside_another_argument_or_an_unknown_one_gets_status_2) {
    const std::string alone = " is answered only alone, without other arguments";
    // Of two questions the first is the one named, while an unknown argument wins over a question
    // on either side of it. -help is taken whole as unknown, not as -h with more letters.
    const struct {
        std::vector<std::string> args;
        std::string said;  // after "magicbats: "
    } cases[] = {
        {{"--help", "--fullscreen"}, "--help" + alone},
        {{"--fullscreen", "--version"}, "--version" + alone},
        {{"--help", "--version"}, "--help" + alone},
        {{"-h", "--scale", "2"}, "-h" + alone},
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--help", "--bogus"}, "unknown argument '--bogus'"},
        {{"--bogus", "--version"}, "unknown argument '--bogus'"},
        {{"-h", "-x"}, "unknown argument '-x'"},
        {{"-help"}, "unknown argument '-help'"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        game_process game(launch{.with_display = false, .args = c.args});
        EXPECT_EQ(game.wait_exit(), 2);
        EXPECT_EQ(game.output(), "");
        EXPECT_EQ(game.errors().rfind("magicbats: " + c.said + "\n" + usage_line, 0), 0u)
            << game.errors();
    }
}

TEST(painter, a_folder_it_cannot_write_is_a_clear_error_with_status_1) {
    scratch_dir dir(false);
    // A plain file stands where a parent folder is needed, so creating anything below it fails
    // even for root, whom folder permissions would not stop.
    write_file(dir.path / "plain-file", "");
    // The path is resolved against the current directory, so the test has to run from the folder
    // that holds the painter.
    game_process painter(launch{.program = fs::absolute("paint_pictures"),
                                .with_display = false,
                                .args = {(dir.path / "plain-file" / "Data").string(),
                                         (dir.path / "plain-file" / "icons").string()}});
    EXPECT_EQ(painter.wait_exit(), 1);
    // Only the start is fixed; the rest of the message is left open and shown if the check fails.
    EXPECT_EQ(painter.errors().rfind("paint_pictures: error: ", 0), 0u) << painter.errors();
}
