// Editing a file in memory: one key changes, every other byte stays.
#include "ini_text.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvo::settings::ini;

// Each case runs one setValue and compares the whole text. The first case shows the pattern: the
// replaced line becomes plain key=value, losing its leading blank, the blanks around '=' and its "
// ; c" tail. Every other line stays byte for byte, including unknown sections. "A" and "K" still
// find "[a]" and " k ".
TEST(IniText, WritesTouchOnlyTheirKey) {
    const struct {
        const char *name;
        const char *before;
        const char *section;
        const char *key;
        const char *value;
        const char *after;
    } cases[] = {
        {"replace keeps neighbours, comments and unknown sections",
         "; mine\r\n[x]\r\nq = 1 \r\n\r\n[a]\r\n k = old ; c\r\nz=1\r\n[y]\r\n", "A", "K", "new",
         "; mine\r\n[x]\r\nq = 1 \r\n\r\n[a]\r\nk=new\r\nz=1\r\n[y]\r\n"},
        {"new key goes before the blank lines that end its section",
         "[a]\r\nx=1\r\n\r\n\r\n[b]\r\n", "a", "y", "2", "[a]\r\nx=1\r\ny=2\r\n\r\n\r\n[b]\r\n"},
        {"new key after a trailing comment of its section", "[a]\r\nx=1\r\n; end of a\r\n[b]\r\n",
         "a", "y", "2", "[a]\r\nx=1\r\n; end of a\r\ny=2\r\n[b]\r\n"},
        {"new key into an empty section at the end without a line end", "[a]", "a", "y", "2",
         "[a]\r\ny=2\r\n"},
        {"new section after a last line without a line end", "[a]\nx=1", "b", "y", "2",
         "[a]\nx=1\r\n[b]\r\ny=2\r\n"},
        {"a line end of the replaced line is kept as it was", "[a]\nx=1\ny=2\n", "a", "x", "9",
         "[a]\nx=9\ny=2\n"},
        {"a header whose name ends in a two-byte character with ']' inside", "[\x81]]\r\nx=1\r\n",
         "\x81]", "x", "2", "[\x81]]\r\nx=2\r\n"},
    };
    for (const auto &c : cases) {
        // ASSERT stops the test at the first refused case, so a mismatch from setValue below never
        // comes from input the writer would not take.
        ASSERT_TRUE(isWritable(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(setValue(c.before, c.section, c.key, c.value), c.after) << c.name;
    }
}

// Section "s" finds "[S]", yet a key whose second byte is 0x61 misses one whose second byte is
// 0x41. Only single-byte letters fold; a trail byte in the letter range is compared as it is.
TEST(IniText, NamesFoldOnlySingleByteLetters) {
    // 0x83 0x41 and 0x83 0x61 are two different two-byte characters.
    EXPECT_EQ(findValue("[S]\r\n\x83\x41=1\r\n", "s", "\x83\x41"), "1");
    EXPECT_FALSE(findValue("[S]\r\n\x83\x41=1\r\n", "s", "\x83\x61"));
}

// The same text is answered both by a ParsedFile built once and by findValue on the raw text, and
// the two must agree on every case. "k=second" is never seen because the first k in [a] wins, and
// the later [a] section's q is ignored. A line with no '=', such as "novalue", is not a key.
TEST(IniText, OneParseAnswersEveryLookUp) {
    const std::string file = "\r\n\r\nx=top\r\n[a]\r\n\r\n k = \" v \" \r\nk=second\r\nnovalue\r\n"
                             "\n\n\n[B]\r\nk=b\r\n[a]\r\nk=later section\r\nq='1'\r\n";
    const ParsedFile parsed(file);
    const struct {
        const char *section;
        const char *key;
        std::optional<std::string_view> value;
    } cases[] = {
        {"a", "k", " v "},        // blanks around, then one pair of quotes, taken off
        {"A", "K", " v "},        // names fold case
        {"b", "k", "b"},          // blank lines before a header do not hide it
        {"a", "q", std::nullopt}, // the first section of a name wins, even without the key
        {"a", "novalue", std::nullopt},
        {"", "x", "top"}, // lines before the first header
        {"c", "k", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parsed.value(c.section, c.key), c.value) << c.section << " " << c.key;
        EXPECT_EQ(findValue(file, c.section, c.key), c.value) << c.section << " " << c.key;
    }
}

// A thousand blank lines follow each section. A new key in [a] goes straight after x=1, and one in
// [b] straight after its header. Removing x drops only its own line, so each blank run comes
// through whole.
TEST(IniText, WritesIntoAFileOfManyBlankLinesKeepThemAll) {
    const std::string blanks(1000, '\n');
    const std::string file = "[a]\r\nx=1\r\n" + blanks + "[b]\r\n" + blanks;
    EXPECT_EQ(setValue(file, "a", "y", "2"), "[a]\r\nx=1\r\ny=2\r\n" + blanks + "[b]\r\n" + blanks);
    EXPECT_EQ(setValue(file, "b", "z", "3"), "[a]\r\nx=1\r\n" + blanks + "[b]\r\nz=3\r\n" + blanks);
    EXPECT_EQ(removeKey(file, "a", "x"), "[a]\r\n" + blanks + "[b]\r\n" + blanks);
}

// A CR, LF or NUL in a value is refused, as is a ']' in a section, a '=' or bracket in a key, an
// empty section or an all-blank key. Written out, each could start a new line, header or key; the
// first case would add a [Standard] section with its own IP.
TEST(IniText, RefusesWhatWouldChangeTheFilesStructure) {
    const struct {
        const char *section;
        const char *key;
        std::string_view value;
    } refused[] = {
        {"a", "k", "one\r\n[Standard]\r\nIP=1.2.3.4"},
        {"a", "k", "cr\ronly"},
        {"a", "k", std::string_view("nul\0", 4)},
        {"a]b", "k", "v"},
        {"a", "k=j", "v"},
        {"a", "[k]", "v"},
        {"", "k", "v"},
        {"a", "  ", "v"},
    };
    for (const auto &r : refused)
        EXPECT_FALSE(isWritable(r.section, r.key, r.value)) << r.section << " " << r.key;
    // Inside one line, brackets, '=' and ';' are only value text, and an empty value is allowed.
    EXPECT_TRUE(isWritable("a", "k", ""));
    EXPECT_TRUE(isWritable("a", "k", " [x] = y ; z "));
}

} // namespace
