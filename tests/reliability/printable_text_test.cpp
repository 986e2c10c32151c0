// PrintableText, the one escape every message applies to text from
// outside: controls become \xHH, everything else is kept, and escaping
// twice changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

const EscapeCase kCases[] = {
    {"plain", "clip.mp4", "clip.mp4"},
    {"escape_and_bell", "a\x1b]0;t\x07z", "a\\x1b]0;t\\x07z"},
    {"nul_keeps_the_rest", std::string("ab\0cd", 5), "ab\\x00cd"},
    {"line_ends", "a\r\nb\t", "a\\x0d\\x0ab\\x09"},
    {"del", "a\x7f", "a\\x7f"},
    {"c1_in_utf8",
     "a\xc2\x9b"
     "2J",
     "a\\x9b2J"},
    {"lone_c1_byte",
     "a\x9b"
     "2J",
     "a\\x9b2J"},
    {"letters_kept", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xac \xc2\xa0",
     "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xac \xc2\xa0"},
    // A cut sequence's bytes stand alone: a C1 byte among them is escaped.
    {"cut_sequence_at_the_end", "a\xe6\x97", "a\xe6\\x97"},
    {"backslash_kept", "a\\x1b", "a\\x1b"},
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class Printable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Printable, EscapesControlsOnly) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(PrintableText(c.text), c.shown);
    EXPECT_EQ(PrintableText(PrintableText(c.text)), c.shown);
    EXPECT_EQ(Quoted(c.text), "\"" + c.shown + "\"");
}

INSTANTIATE_TEST_SUITE_P(Texts, Printable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::cli
