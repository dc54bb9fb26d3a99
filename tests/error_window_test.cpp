/*
 * Runs wrap_text over a table of texts and widths and compares the whole vector of lines, so a
 * missing, extra or empty line fails just as a wrong cut does. A new case needs only a new row in
 * the table.
 */
#include "platform/x11/error_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int n = 0; n < times; ++n) out += text;
    return out;
}

struct wrap_case {
    const char* what;
    std::string text;
    int columns;
    std::vector<std::string> lines;
};
// Widths count letters, not bytes: thirty 2-byte letters take 60 bytes, yet at 28 columns they
// make one line of 28 letters and one of 2.
const wrap_case wrap_cases[] = {
    {"one line that fits", "file is missing", 20, {"file is missing"}},
    {"exactly the width", "abc def", 7, {"abc def"}},
    {"broken at the last space that fits",
     "cannot read Data/x.bmp now",
     12,
     {"cannot read", "Data/x.bmp", "now"}},
    {"runs of spaces are one", "a   b", 5, {"a b"}},
    {"its own line breaks kept, a blank line too", "one\n\ntwo", 10, {"one", "", "two"}},
    {"a word longer than a line is cut",
     "ab /a/very/long/path end",
     6,
     {"ab", "/a/ver", "y/long", "/path", "end"}},
    {"a line holds as many 2-byte letters as it has columns",
     "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e",
     10,
     {"caf\u00e9 cr\u00e8me", "br\u00fbl\u00e9e"}},
    {"a long word of 2-byte letters is cut after a whole letter",
     repeated("\u00e9", 30),
     28,
     {repeated("\u00e9", 28), repeated("\u00e9", 2)}},
    {"a 3-byte letter is never split",
     "\u20ac\u20ac\u20ac\u20ac",
     3,
     {"\u20ac\u20ac\u20ac", "\u20ac"}},
    {"a 4-byte letter counts one", "a\U0001F987b c", 3, {"a\U0001F987b", "c"}},
    {"a byte that starts no letter is a '?'",
     "caf\xe9 \xc3 \x80ok \xe2\x82",
     10,
     {"caf? ? ?ok", "??"}},
};

}  // namespace

TEST(error_window, wrap_text_fills_each_line_and_keeps_the_text_whole) {
    for (const wrap_case& c : wrap_cases) {
        // Every row shares one expectation, so the trace is what names the failing row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrap_text(c.text, c.columns), c.lines);
    }
}
