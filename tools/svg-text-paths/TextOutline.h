#pragma once
// TextOutline: the glyph outlines of a line of text as SVG path data, shaped the way the
// SVG renderer shapes a <text> (HarfBuzz: kerning and ligatures from the font's tables), so a
// sprite can carry its lettering as paths and look the same without a text engine.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellino::tools {

enum class TextAnchor { Start, Middle, End };

struct GlyphPath {
    std::string text;  // the characters the glyph stands for (UTF-8)
    std::string d;     // SVG path data in user units; empty for a space
    double x = 0;      // where the glyph's origin was placed
    double y = 0;
};

struct TextRun {
    std::vector<GlyphPath> glyphs;
    double advance = 0;  // width of the whole line, spacing included

    // All glyphs as one path data string.
    std::string PathData() const;
};

class TextOutline {
public:
    // Nothing, with the reason in error, when the font cannot be opened.
    static std::unique_ptr<TextOutline> Open(const std::string& fontFile, std::string& error);
    ~TextOutline();
    TextOutline(const TextOutline&) = delete;
    TextOutline& operator=(const TextOutline&) = delete;

    // The line laid out at font size `size` from the anchor point (x, y) on the baseline,
    // with `spacing` added after every character (SVG letter-spacing). Nothing, with the
    // reason in error, for a character the font has no glyph for.
    std::optional<TextRun> Layout(const std::string& text, double size, double spacing, double x, double y,
                                  TextAnchor anchor, std::string& error) const;

private:
    struct Impl;
    explicit TextOutline(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellino::tools
