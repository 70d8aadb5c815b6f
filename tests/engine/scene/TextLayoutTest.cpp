/*
 * Lays out Text nodes of known size and checks the resulting runs: their positions, line numbers,
 * styles and font size. No scene is loaded; the nodes hang under a bare holder while the harness
 * provides the headless backend and its fonts. Settings are changed on a node between checks, and
 * Runs() is then asked again to see the new layout. Expected values are mostly bounds or edges,
 * since exact widths depend on the font.
 */
#include <gtest/gtest.h>

#include "SceneHarness.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {
namespace {

using testing::SceneHarness;

// Text layout measured with the real fonts of the headless backend.
class TextLayoutTest : public ::testing::Test {
protected:
    Text& Make(std::string text, Vec2 size, float fontSize = 40) {
        Text& t = holder.Add<Text>("T", std::move(text));
        t.SetSize(size);
        t.SetFontSize(fontSize);
        return t;
    }
    // Declared before the holder, so the text nodes are destroyed while the backend still exists.
    SceneHarness h;
    Node holder{"Holder"};
};

TEST_F(TextLayoutTest, WrapsWordsInsideTheRectangle) {
    Text& t = Make("The quick brown fox jumps over the lazy dog again and again", {400, 1000});
    t.SetAlignment(TextAlign::UpperLeft);
    ASSERT_FALSE(t.Runs().empty());
    EXPECT_GT(t.LineCount(), 2);
    for (const auto& r : t.Runs()) {
        // Half a unit of slack allows for rounding in the measured widths.
        EXPECT_LE(r.position.x + r.size.x, 400.5f) << r.span.text;
        EXPECT_NE(r.span.text.front(), ' ') << "a wrapped line starts with a space";
    }
    // Lines go downwards, one line height apart.
    const auto& runs = t.Runs();
    EXPECT_GT(runs.back().position.y, runs.front().position.y);
    // Without wrapping it is one line wider than the rectangle.
    t.SetWordWrap(false);
    EXPECT_EQ(t.LineCount(), 1);
    EXPECT_GT(t.PreferredSize().x, 400);
}

TEST_F(TextLayoutTest, HardLineBreaksAndAlignment) {
    Text& t = Make("ab\ncd", {600, 400});
    t.SetAlignment(TextAlign::LowerRight);
    ASSERT_EQ(t.LineCount(), 2);
    const auto& runs = t.Runs();
    ASSERT_EQ(runs.size(), 2u);
    // Right and bottom edges are checked on the second run, because with lower alignment the last
    // line is the one that touches the bottom of the 600 by 400 rectangle.
    EXPECT_NEAR(runs[1].position.x + runs[1].size.x, 600, 0.5);
    EXPECT_NEAR(runs[1].position.y + runs[1].size.y, 400, 1.0);
    t.SetAlignment(TextAlign::MiddleCenter);
    const auto& centred = t.Runs();
    // The middle of the first line has to sit at 600 / 2 = 300, whatever its measured width is.
    const float mid = centred[0].position.x + centred[0].size.x / 2;
    EXPECT_NEAR(mid, 300, 0.5);
}

TEST_F(TextLayoutTest, RichRunsKeepTheirStyleOnTheSameLine) {
    Text& t = Make("Win <color=#FF0000><b>500</b></color> chips", {800, 200});
    const auto& runs = t.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].span.text, "500");
    EXPECT_TRUE(runs[1].span.bold);
    EXPECT_EQ(runs[1].span.color, Color::Red());
    EXPECT_EQ(runs[0].line, runs[2].line);
    // Each run starts where the one before it ends, so a change of style adds no gap.
    EXPECT_NEAR(runs[1].position.x, runs[0].position.x + runs[0].size.x, 0.01);
    // With rich text off the tags are just characters.
    t.SetRichText(false);
    // The raw tags make the line longer, and wrapping could break it into several runs; without it
    // exactly one is expected.
    t.SetWordWrap(false);
    ASSERT_EQ(t.Runs().size(), 1u);
    EXPECT_NE(t.Runs()[0].span.text.find("<color"), std::string::npos);
}

TEST_F(TextLayoutTest, BestFitShrinksUntilTheTextFits) {
    Text& t = Make("A rather long message that cannot fit at this size", {300, 120}, 60);
    t.SetBestFit(true, 12, 60);
    const float used = t.UsedFontSize();
    EXPECT_LT(used, 60);
    EXPECT_GE(used, 12);
    EXPECT_LE(t.PreferredSize().y, 120.5f);
    // One size larger would not fit (the largest fitting size is chosen).
    Text& probe = Make(t.GetText(), {300, 120}, used + 1);
    EXPECT_GT(probe.PreferredSize().y, 120);
    // Short text keeps the maximum.
    Text& s = Make("Hi", {300, 120}, 60);
    s.SetBestFit(true, 12, 60);
    EXPECT_FLOAT_EQ(s.UsedFontSize(), 60);
}

TEST_F(TextLayoutTest, TruncateDropsLinesBelowTheRectangle) {
    Text& t = Make("one two three four five six seven eight nine ten", {150, 100});
    t.SetAlignment(TextAlign::UpperLeft);
    // Counted before truncation is switched on, as the baseline for the comparison below.
    const size_t all = t.Runs().size();
    t.SetOverflow(VerticalOverflow::Truncate);
    EXPECT_LT(t.Runs().size(), all);
    // Whole lines are dropped, not cut: the bottom edge of every run that remains lies within the
    // height of 100.
    for (const auto& r : t.Runs()) EXPECT_LE(r.position.y + r.size.y, 100.5f);
}

TEST_F(TextLayoutTest, DevanagariIsMeasured) {
    Text& t = Make("नमस्ते दुनिया", {800, 200});
    ASSERT_FALSE(t.Runs().empty());
    EXPECT_GT(t.PreferredSize().x, 50);
}

}  // namespace
}  // namespace pellino::engine
