// The small value rules: the stored password, colours, the settings path and Shift-JIS text.
#include "colour_value.h"
#include "cp932.h"
#include "password_codec.h"
#include "settings_path.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvo::settings;

// Traced from the cases, swap i pairs position i with position L - 2(i - 1) (1-based): "abcdef" (2
// swaps) exchanges 1<->6 and 2<->4, giving "fdcbea".
TEST(PasswordCodec, ShuffleSwapsRoundedQuarterOfPositions) {
    // The number of swaps is L / 4 with halves to even: 2 -> 0, 6 -> 2, 10 -> 2, 14 -> 4.
    const struct {
        const char *text;
        const char *shuffled;
    } cases[] = {
        {"", ""},
        {"ab", "ab"},
        {"abcdef", "fdcbea"},
        {"0123456789", "9723456180"},
        {"abcdefghijklmn", "nljhefgdickbma"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShuffleText(c.text), c.shuffled) << c.text;
}

// The text grows by one character per round, cycling through 90 printable codes from '!', so every
// length from 0 to 199 is checked.
TEST(PasswordCodec, ShuffleIsItsOwnInverseAtEveryLength) {
    std::string text;
    for (int length = 0; length < 200; ++length) {
        EXPECT_EQ(ShuffleText(ShuffleText(text)), text) << "length " << length;
        text += static_cast<char>('!' + length % 90);
    }
}

// Decoding ignores spaces around the stored form, and empty text maps to empty in both directions.
TEST(PasswordCodec, KnownStoredForms) {
    EXPECT_EQ(EncodePassword("abc"), "126366");
    EXPECT_EQ(DecodePassword("126366"), "abc");
    EXPECT_EQ(DecodePassword("  126366  "), "abc");
    EXPECT_EQ(EncodePassword(""), "");
    EXPECT_EQ(DecodePassword(""), "");
}

// Each case takes a suffix of the 240 codes (lengths 1, 8, ... 239), so the highest codes appear
// in every case.
TEST(PasswordCodec, EveryCodeFrom0x10To0xFFComesBack) {
    std::string all;
    for (int code = 0x10; code <= 0xFF; ++code)
        all += static_cast<char>(code);
    for (std::size_t length = 1; length <= all.size(); length += 7) {
        std::string plain = all.substr(all.size() - length);
        EXPECT_EQ(DecodePassword(EncodePassword(plain)), plain) << "length " << length;
    }
}

// A space inside the text is a bad pair and is not trimmed like the spaces at its ends.
TEST(PasswordCodec, NonHexPairsAreAnError) {
    EXPECT_FALSE(DecodePassword("12G366"));
    EXPECT_FALSE(DecodePassword("1 6366"));
    EXPECT_FALSE(DecodePassword("zz"));
}

// "&H" or "&h" starts hexadecimal, otherwise the text is read as decimal; nine hex digits exceed
// 32 bits and are refused, as are an empty value, "&H" alone, mixed digits and a sign.
TEST(ColourValue, BothStoredForms) {
    EXPECT_EQ(parseColour("&H00FFFFFF"), 0xFFFFFFu);
    EXPECT_EQ(parseColour("&h0000ff"), 0xFFu);
    EXPECT_EQ(parseColour("16777215"), 0xFFFFFFu);
    EXPECT_EQ(parseColour("0"), 0u);
    EXPECT_FALSE(parseColour(""));
    EXPECT_FALSE(parseColour("&H"));
    EXPECT_FALSE(parseColour("&HFFFFFFFFF"));
    EXPECT_FALSE(parseColour("12ab"));
    EXPECT_FALSE(parseColour("-1"));
}

// PathSep gives "" for a folder that already ends in the separator, so the root joins to
// "/InitData.ini" and not "//InitData.ini".
TEST(SettingsPath, RootFolderGetsNoDoubledSeparator) {
    EXPECT_EQ(SettingsPath("/opt/tarvo"), "/opt/tarvo/InitData.ini");
    EXPECT_EQ(SettingsPath("/opt/tarvo/"), "/opt/tarvo/InitData.ini");
    EXPECT_EQ(SettingsPath("/"), "/InitData.ini");
    EXPECT_EQ(PathSep("/opt/tarvo"), "/");
    EXPECT_EQ(PathSep("/"), "");
}

TEST(Cp932, TextRoundTripsThroughUtf8) {
    const std::string sjis = "\xca\xde\xb0\xbc\xde\xae\xdd \x82\xa0\x95\\"; // ﾊﾞｰｼﾞｮﾝ あ表
    EXPECT_EQ(cp932::toUtf8(sjis), "ﾊﾞｰｼﾞｮﾝ あ表");
    EXPECT_EQ(cp932::fromUtf8("ﾊﾞｰｼﾞｮﾝ あ表"), sjis);
}

// A lead byte with no valid trail byte, or a byte that cannot start a character, decodes to "・",
// which encodes back as 81 45.
TEST(Cp932, BadBytesDecodeToTheWindowsDefaultCharacter) {
    EXPECT_EQ(cp932::toUtf8("a\x82"), "a・");   // lead byte at the end
    EXPECT_EQ(cp932::toUtf8("\x82\r"), "・\r"); // lead byte before a line end
    EXPECT_EQ(cp932::toUtf8("\xff"
                            "b"),
              "・b");
    EXPECT_EQ(cp932::fromUtf8("・"), "\x81\x45");
}

TEST(Cp932, UnencodableTextIsRefused) {
    // The first text lies outside CP932; the second is a lone UTF-8 lead byte, so it is not valid
    // input.
    EXPECT_FALSE(cp932::fromUtf8("\xF0\x9F\x98\x80")); // an emoji
    EXPECT_FALSE(cp932::fromUtf8("\xC3"));             // not UTF-8
}

// With a limit of 2 the two-byte character would be split, so the cut stops before its lead byte;
// a lone trailing lead byte is kept when it fits within the limit.
TEST(Cp932, CutNeverSplitsACharacter) {
    EXPECT_EQ(cp932::cutToCharBoundary("a\x82\xa0", 2), "a");
    EXPECT_EQ(cp932::cutToCharBoundary("a\x82\xa0", 3), "a\x82\xa0");
    EXPECT_EQ(cp932::cutToCharBoundary("ab\x82", 2), "ab");
}

} // namespace
