/*
 * Checks how ParseRichText cuts tagged text into styled spans, using one table of inputs and
 * expected results. Every case is parsed over the same base style (black, size 30, neither bold
 * nor italic), then compared by span count and after that field by field. Tags that are unknown,
 * malformed or left without a partner are expected back as ordinary characters.
 */
#include <gtest/gtest.h>

#include "engine/widgets/Text.h"

namespace pellino::engine {
namespace {

TextSpan Span(std::string text, Color color = Color::Black(), float size = 30, bool bold = false, bool italic = false) {
    return TextSpan{std::move(text), color, size, bold, italic};
}

struct RichCase {
    const char* name;
    const char* input;
    std::vector<TextSpan> expected;
};

TEST(RichTextTest, ParsesTagsNestingAndLiterals) {
    const Color red = *Color::FromHex("#FF0000");
    // The last two of the eight digits are the alpha: 80 hex is 128 of 255, so about half opaque.
    const Color halfBlue = *Color::FromHex("#0000FF80");
    const RichCase cases[] = {
        {"plain", "Hello", {Span("Hello")}},
        {"empty", "", {}},
        {"colour", "a<color=#FF0000>b</color>c", {Span("a"), Span("b", red), Span("c")}},
        {"colour with alpha", "<color=#0000FF80>x</color>", {Span("x", halfBlue)}},
        {"quoted colour", "<color=\"#FF0000\">x</color>", {Span("x", red)}},
        {"size", "<size=50>Big</size> small", {Span("Big", Color::Black(), 50), Span(" small")}},
        {"bold italic nested", "<b>B<i>BI</i></b>",
         {Span("B", Color::Black(), 30, true), Span("BI", Color::Black(), 30, true, true)}},
        {"colour inside size", "<size=40><color=#FF0000>r</color>n</size>",
         {Span("r", red, 40), Span("n", Color::Black(), 40)}},
        {"unknown tag stays", "<u>x</u>", {Span("<u>x</u>")}},
        {"bad colour stays", "<color=red>x</color>", {Span("<color=red>x</color>")}},
        {"bad size stays", "<size=-3>x</size>", {Span("<size=-3>x</size>")}},
        {"unclosed stays", "<b>bold?", {Span("<b>bold?")}},
        {"stray close stays", "a</b>", {Span("a</b>")}},
        {"crossed: outer pair shown", "<b><i>x</b></i>", {Span("<b>"), Span("x</b>", Color::Black(), 30, false, true)}},
        {"lone bracket", "1 < 2 > 0", {Span("1 < 2 > 0")}},
        {"devanagari kept whole", "<b>नमस्ते</b> दुनिया",
         {Span("नमस्ते", Color::Black(), 30, true), Span(" दुनिया")}},
    };
    for (const auto& c : cases) {
        // The base span lends its style to untagged text, which is why an expected span built from
        // a text alone matches it.
        const auto got = ParseRichText(c.input, Span(""));
        // A wrong count ends the whole test here, so the loop below never indexes past the end of
        // the expected list, and later cases are not run.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.name << " #" << i;
            EXPECT_EQ(got[i].color, c.expected[i].color) << c.name << " #" << i;
            EXPECT_FLOAT_EQ(got[i].size, c.expected[i].size) << c.name << " #" << i;
            EXPECT_EQ(got[i].bold, c.expected[i].bold) << c.name << " #" << i;
            EXPECT_EQ(got[i].italic, c.expected[i].italic) << c.name << " #" << i;
        }
    }
}

}  // namespace
}  // namespace pellino::engine
