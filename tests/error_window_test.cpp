#include "platform/x11/error_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct wrap_case {
    const char* what;
    std::string text;
    int columns;
    std::vector<std::string> lines;
};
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
};

}  // namespace

TEST(error_window, wrap_text_fills_each_line_and_keeps_the_text_whole) {
    for (const wrap_case& c : wrap_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrap_text(c.text, c.columns), c.lines);
    }
}
