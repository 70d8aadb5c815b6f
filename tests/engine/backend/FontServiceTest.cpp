/*
 * Checks text measuring and rendering against the real font files in the test asset folder. Most
 * tests measure a string, render it and compare the two, with InkOf summing up the pixels that
 * were drawn. Expected sizes are ranges, ratios or comparisons between runs instead of exact
 * widths, so they do not depend on exact glyph metrics.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/backend/common/TtfFontService.h"

namespace pellino::engine::backend {
namespace {

// Columns that hold any coverage, and the total coverage, of a rendered run.
struct Ink {
    int columns = 0;
    long total = 0;
};

// Reads only the alpha byte, the fourth of each pixel, because the glyph colour is white
// everywhere and coverage lives in alpha.
Ink InkOf(const PixelImage& img) {
    Ink ink;
    for (int x = 0; x < img.width; ++x) {
        bool any = false;
        for (int y = 0; y < img.height; ++y) {
            const uint8_t a = img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3];
            ink.total += a;
            any = any || a > 0;
        }
        ink.columns += any ? 1 : 0;
    }
    return ink;
}

// Splits UTF-8 by its lead byte: below 0xC0 one byte, then two, three from 0xE0 and four from
// 0xF0. Devanagari letters take three bytes each, so a six-byte string gives two entries. The
// input has to be valid UTF-8.
std::vector<std::string> CodePoints(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

class FontServiceTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the count of open fonts starts afresh
    // every time.
    TtfFontService fonts{PELLINO_TEST_ASSET_DIR};
    FontStyle style;  // NotoSans 32 px
};

TEST_F(FontServiceTest, LatinMeasureMatchesRenderAndScalesWithSize) {
    auto size = fonts.Measure(style, "Ludo King");
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(size->x, 80.0f);
    EXPECT_LT(size->x, 300.0f);
    auto img = fonts.Render(style, "Ludo King");
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->width, static_cast<int>(size->x));
    EXPECT_EQ(img->height, static_cast<int>(size->y));
    EXPECT_GT(InkOf(*img).total, 0);
    // glyph colour is white; colour comes from the vertex tint
    for (std::size_t i = 0; i < img->rgba.size(); i += 4) ASSERT_EQ(img->rgba[i], 255);

    FontStyle big = style;
    big.pixelSize = 64;
    auto bigSize = fonts.Measure(big, "Ludo King");
    ASSERT_TRUE(bigSize.has_value());
    // From 32 to 64 px the width should double; the tolerance leaves room for rounding of glyph
    // advances.
    EXPECT_NEAR(bigSize->x / size->x, 2.0f, 0.15f);
    EXPECT_GT(fonts.LineHeight(big), fonts.LineHeight(style));
    EXPECT_GT(fonts.Ascent(style), 0.0f);
    EXPECT_LE(fonts.Ascent(style), fonts.LineHeight(style));
}

TEST_F(FontServiceTest, BoldAndItalicUseTheirOwnCuts) {
    FontStyle bold = style;
    bold.bold = true;
    FontStyle italic = style;
    italic.italic = true;
    const std::string text = "Winner Winner";
    auto regular = fonts.Measure(style, text);
    auto wide = fonts.Measure(bold, text);
    ASSERT_TRUE(regular && wide);
    EXPECT_GT(wide->x, regular->x);
    auto a = fonts.Render(style, text);
    auto b = fonts.Render(italic, text);
    ASSERT_TRUE(a && b);
    // Compares pixels, since an italic run could happen to be as wide as the regular one.
    EXPECT_NE(a->rgba, b->rgba);
}

TEST_F(FontServiceTest, DevanagariIsShapedWithTheDevanagariFont) {
    for (const std::string word : {"हिन्दी", "क्षत्रिय"}) {
        auto size = fonts.Measure(style, word);
        auto img = fonts.Render(style, word);
        ASSERT_TRUE(size && img) << word;
        EXPECT_EQ(img->width, static_cast<int>(size->x));
        // a few letters at 32 px: tens of pixels, not a row of boxes
        EXPECT_GT(size->x, 30.0f) << word;
        EXPECT_LT(size->x, 200.0f) << word;
        const Ink ink = InkOf(*img);
        // Ink in more than half of the columns rules out an image that is mostly blank.
        EXPECT_GT(ink.columns, img->width / 2) << word;

        // Conjuncts and vowel signs merge code points into fewer, shared
        // glyphs; drawing each code point alone (a lone virama or matra gets
        // a dotted circle) is clearly wider.
        float naive = 0;
        for (const std::string& cp : CodePoints(word)) naive += fonts.Measure(style, cp).value_or(Vec2{}).x;
        // If the code points measured alone add up to 100 px, the shaped word has to stay under
        // 80.
        EXPECT_LT(size->x, naive * 0.8f) << word;
    }
}

TEST_F(FontServiceTest, MixedScriptsShareOneBaselineAndHeight) {
    auto latin = fonts.Measure(style, "Play");
    auto deva = fonts.Measure(style, "लूडो");
    auto mixed = fonts.Measure(style, "Play लूडो");
    auto space = fonts.Measure(style, " ");
    ASSERT_TRUE(latin && deva && mixed && space);
    // Height comes from the line and not from the letters used, so text in either script can sit
    // in the same row.
    EXPECT_EQ(latin->y, deva->y);
    EXPECT_EQ(mixed->y, latin->y);
    // The three parts are measured separately, so their rounding may add up to a pixel or two.
    EXPECT_NEAR(mixed->x, latin->x + space->x + deva->x, 2.0f);
    auto img = fonts.Render(style, "Play लूडो");
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->width, static_cast<int>(mixed->x));
}

TEST_F(FontServiceTest, EmptyTextHasLineHeightButNoWidth) {
    auto size = fonts.Measure(style, "");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->x, 0.0f);
    EXPECT_GT(size->y, 0.0f);
    auto img = fonts.Render(style, "");
    // Empty text is a success with an empty image, not a failure, so callers have to check Empty
    // as well as has_value.
    ASSERT_TRUE(img.has_value());
    EXPECT_TRUE(img->Empty());
}

TEST_F(FontServiceTest, FontsAreOpenedOncePerFileAndSize) {
    ASSERT_TRUE(fonts.Measure(style, "a"));
    const std::size_t afterFirst = fonts.OpenFontCount();
    for (int i = 0; i < 5; ++i) fonts.Measure(style, "abc क");
    // The mixed text opens nothing new: measuring "a" already opened every file that it needs at
    // this size.
    EXPECT_EQ(fonts.OpenFontCount(), afterFirst);
    FontStyle other = style;
    other.pixelSize = 20.4f;  // rounds to 20
    fonts.Measure(other, "a");
    other.pixelSize = 19.6f;
    fonts.Measure(other, "a");
    // 20.4 and 19.6 share one rounded size, so only one further set of fonts is opened; without
    // rounding there would be three sets.
    EXPECT_EQ(fonts.OpenFontCount(), afterFirst * 2);
}

TEST_F(FontServiceTest, UnknownFamilyFallsBackToNotoSans) {
    FontStyle unknown = style;
    unknown.family = "NoSuchFamily";
    EXPECT_TRUE(fonts.Measure(unknown, "abc").has_value());
}

}  // namespace
}  // namespace pellino::engine::backend
