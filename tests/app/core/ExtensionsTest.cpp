/*
 * Checks the text, number, colour and enum helpers in Extensions, which take a value and return a
 * result without needing any set-up. Most tests run a table of inputs against expected results,
 * with rows placed at the edges where a rule changes. Text lengths are counted in characters and
 * not in UTF-8 bytes, which is why Devanagari samples recur.
 */
#include <gtest/gtest.h>

#include "app/Extensions.h"

using namespace pellino::app;

TEST(Extensions, IsNullOrEmptyTreatsBlankAsEmpty) {
    // A missing value and a blank one are treated alike, and the no-break space counts as blank
    // although it lies outside ASCII. The failure message prints "<null>" for a missing value, so
    // it can be told from an empty one.
    struct Case { NullableString text; bool expected; } cases[] = {
        {std::nullopt, true}, {"", true}, {"   ", true}, {"\t\n\r ", true}, {"\xC2\xA0", true},  // NBSP
        {"a", false}, {" a ", false}, {"\xE0\xA4\x85", false},  // Devanagari letter
    };
    for (const auto& c : cases) EXPECT_EQ(Extensions::IsNullOrEmpty(c.text), c.expected) << c.text.value_or("<null>");
}

TEST(Extensions, NumberFormatWithoutConversionKeepsAtMostTwoDecimals) {
    // The value is rounded to two decimals, halves away from zero, and trailing zeros are dropped:
    // 2.499 becomes 2.50 and is shown as "2.5", and 0.001 is shown as "0".
    struct Case { double v; const char* expected; } cases[] = {
        {0, "0"}, {5, "5"}, {2.5, "2.5"}, {2.499, "2.5"}, {1.006, "1.01"}, {0.125, "0.13"},
        {-3.456, "-3.46"}, {1234567.891, "1234567.89"}, {100.0, "100"}, {0.001, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Extensions::ToNumberFormat(c.v), c.expected) << c.v;
}

TEST(Extensions, NumberFormatWithSuffixes) {
    // K starts at 10000, or at 1000 with onThousand set. The unit is chosen before rounding, so
    // 999999 is 999.999 thousand and shows as "1000K", not "1M". Negative amounts are not
    // shortened.
    struct Case { double v; bool onThousand; const char* expected; } cases[] = {
        {999, true, "999"},           {1000, false, "1000"},        {1000, true, "1K"},
        {1500, true, "1.5K"},         {9999, false, "9999"},        {10000, false, "10K"},
        {12345, false, "12.35K"},     {999999, false, "1000K"},     {1000000, false, "1M"},
        {2500000, false, "2.5M"},     {10000000, false, "10M"},     {25000000, false, "25M"},
        {999999999, false, "1000M"},  {1000000000, false, "1B"},    {3250000000.0, false, "3.25B"},
        {-50000, false, "-50000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Extensions::ToNumberFormat(c.v, true, c.onThousand), c.expected) << c.v << " " << c.onThousand;
    EXPECT_EQ(Extensions::ToNumberFormat(std::int64_t{15000}, true), "15K");
    EXPECT_EQ(Extensions::ToNumberFormat("250.5"), "250.5");
    EXPECT_EQ(Extensions::ToNumberFormat("12000", true), "12K");
    // Text that is not a number comes back unchanged, so a label can be passed through without a
    // check.
    EXPECT_EQ(Extensions::ToNumberFormat("abc", true), "abc");
    EXPECT_EQ(Extensions::ToNumberFormat("", true), "");
}

TEST(Extensions, ToWord) {
    EXPECT_EQ(Extensions::ToWord(1), "One");
    EXPECT_EQ(Extensions::ToWord(4), "Four");
    EXPECT_EQ(Extensions::ToWord(10), "Ten");
    // Numbers outside the range that has words come back as digits, including zero and negatives.
    EXPECT_EQ(Extensions::ToWord(0), "0");
    EXPECT_EQ(Extensions::ToWord(11), "11");
    EXPECT_EQ(Extensions::ToWord(-2), "-2");
}

TEST(Extensions, ShortnerCutsByCharactersNotBytes) {
    // Spaces at the ends are trimmed before counting. A text exactly as long as the limit still
    // gets the dots, so the limit must be greater than the length for a text to stay whole.
    struct Case { const char* text; int length; const char* expected; } cases[] = {
        {"Ravi", 10, "Ravi"},
        {"  Ravi  ", 10, "Ravi"},
        {"Ravindra Kumar", 8, "Ravindra..."},
        {"abcd", 4, "abcd..."},  // not shorter than the length
        {"\xE0\xA4\xB0\xE0\xA4\xB5\xE0\xA4\xBF", 2, "\xE0\xA4\xB0\xE0\xA4\xB5..."},  // three Devanagari letters
        {"", 3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Extensions::ToShortner(c.text, c.length), c.expected) << c.text;
}

TEST(Extensions, NamePlatesAndPictureNamesCountCharacters) {
    // Ten Devanagari letters: 30 bytes, 10 characters.
    const std::string ten = "\u0905\u0928\u093f\u0932\u0915\u0941\u092e\u093e\u0930\u0940";
    const std::string eleven = ten + "\u0915";
    // Here a name of exactly ten characters stays whole and only the eleventh brings the dots,
    // unlike ToShortner, which adds them at the limit itself.
    struct Case { std::string name; std::string expected; } cases[] = {
        {ten, ten},
        {eleven, ten + "..."},
        {"Ravindra K", "Ravindra K"},
        {"Ravindra Ku", "Ravindra K..."},
    };
    for (const auto& c : cases) EXPECT_EQ(Extensions::FitName(c.name, 10), c.expected) << c.name;

    // Names are told apart by length: "comp_1" with six characters counts as built in and
    // "comp_10" with seven does not. The Devanagari name would fail if its twelve bytes were
    // counted.
    struct Pic { std::string name; bool builtIn; } pics[] = {
        {"1", true}, {"comp_1", true},
        {"\u0905\u0928\u093f\u0932", true},  // four letters in twelve bytes
        {"comp_10", false}, {"https://pics.example/a.png", false},
    };
    for (const auto& p : pics) EXPECT_EQ(Extensions::IsBuiltInPictureName(p.name), p.builtIn) << p.name;
}

TEST(Extensions, RichTextTags) {
    EXPECT_EQ(Extensions::Colored("Win", Colors::red), "<color=red>Win</color>");
    // Some colours are written as a word and others as a hex code, depending on the member.
    EXPECT_EQ(Extensions::Colored("Win", Colors::boldYellow), "<color=#DEAD2D>Win</color>");
    EXPECT_EQ(Extensions::Colored("Win", Colors::hintgreen), "<color=#1E7B00>Win</color>");
    // Bold members are opaque: a trailing 00 alpha would hide the text.
    for (Colors c : {Colors::boldGreen, Colors::boldRed, Colors::boldBlue}) {
        // Seven characters are the hash sign and six digits, which leaves no room for an alpha
        // part.
        EXPECT_EQ(Extensions::ColorCode(c).size(), 7u);
        EXPECT_FLOAT_EQ(Extensions::ToColor(c).a, 1.0f);
    }
    EXPECT_EQ(Extensions::Colored("x", "#123456"), "<color=#123456>x</color>");
    EXPECT_EQ(Extensions::Sized("x", 40), "<size=40>x</size>");
    EXPECT_EQ(Extensions::Bold("x"), "<b>x</b>");
    EXPECT_EQ(Extensions::Italics("x"), "<i>x</i>");
    EXPECT_EQ(Extensions::Bold(Extensions::Colored("5", Colors::green)), "<b><color=green>5</color></b>");
}

TEST(Extensions, ColorsForAmountsAndHex) {
    // The sign in front of the amount picks the colour: red for minus and green for plus.
    EXPECT_EQ(Extensions::ToColor(std::string_view("-25")), pellino::engine::Color(1, 0, 0, 1));
    EXPECT_EQ(Extensions::ToColor(std::string_view("+25")), pellino::engine::Color(0, 1, 0, 1));
    auto c = Extensions::ParseHexColor("#BC1419");
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->r, 188 / 255.0, 1e-6);
    // Four digits are refused, as are six characters that are not hex digits, so callers must
    // check for an empty result.
    EXPECT_FALSE(Extensions::ParseHexColor("#BC14"));
    EXPECT_FALSE(Extensions::ParseHexColor("#GGGGGG"));
}

TEST(Extensions, EnumParsing) {
    // Names match whatever their case and with spaces around them. A number given as text also
    // works if it belongs to a member, as "2" does below.
    EXPECT_EQ(Extensions::ToEnum<GameType>("online"), GameType::ONLINE);
    EXPECT_EQ(Extensions::ToEnum<GameType>(" PRIVATE "), GameType::PRIVATE);
    EXPECT_EQ(Extensions::ToEnum<PinColor>("BLUE"), PinColor::blue);
    EXPECT_EQ(Extensions::ToEnum<Game>("2"), Game::SNAKE_AND_LADDERS);
    // The start of a member's name is not enough, and a number without a member gives no value
    // instead of an invalid enum.
    EXPECT_EQ(Extensions::ToEnum<Game>("SNAKE"), std::nullopt);
    EXPECT_EQ(Extensions::ToEnum<Game>("9"), std::nullopt);
    EXPECT_EQ(Extensions::ToEnum<PlayersCount>(4), PlayersCount::FOUR);
    EXPECT_EQ(Extensions::ToEnum<PlayersCount>(1), std::nullopt);
    EXPECT_EQ(EnumToString(AUDIO::BG_MUSIC), "BG_MUSIC");
    // A value without a name is printed as its number, so logging an unexpected value still shows
    // what it was.
    EXPECT_EQ(EnumToString(static_cast<Game>(7)), "7");
}

TEST(Extensions, ReplaceHelpers) {
    EXPECT_EQ(Extensions::ToRemoveChar("CASH_LUDO_ONLINE", '_'), "CASH LUDO ONLINE");
    // The replacement contains the text being searched for, so the search has to go on after the
    // inserted part, or it would never end.
    EXPECT_EQ(Extensions::ToReplace("a-b-c", "-", "--"), "a--b--c");
    // An empty search text would match at every position, so the input is returned as it is.
    EXPECT_EQ(Extensions::ToReplace("abc", "", "x"), "abc");
}
