#pragma once
// Text: a UTF-8 label laid out inside the node's rectangle.
//
// Rich text (on by default): <color=#RRGGBB>, <color=#RRGGBBAA>, <size=N>,
// <b> and <i>, each closed by </color>, </size>, </b>, </i>, nestable. A tag
// that is not one of these (or is closed out of order) is shown literally.
// Words wrap at the rectangle's width when WordWrap is on; with BestFit the
// font size shrinks (down to BestFitMin) until the text fits the rectangle.
// Each laid-out run (one line piece in one style) is rasterised by the
// backend's font service, which shapes per script, so Devanagari renders
// correctly; the textures are cached until text, size, style or scale change.
//
// Layout properties (see assets/screens/README.md): "text", "fontSize",
// "color", "align", "bold", "italic", "wrap", "bestFit", "bestFitMin",
// "bestFitMax", "lineSpacing", "richText", "overflow", "font".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Node.h"

namespace pellino::engine {

class Renderer;
class Texture;
class FontService;

enum class TextAlign {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// What happens to lines below the rectangle: drawn anyway (Overflow) or
// dropped (Truncate).
enum class VerticalOverflow { Overflow, Truncate };

// One piece of text in one style, as the rich-text parser produces it.
struct TextSpan {
    std::string text;
    Color color = Color::White();
    float size = 32.0f;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextSpan&) const = default;
};

// Splits rich text into styled spans starting from the base style. Adjacent
// spans of the same style are merged. Unknown or mismatched tags stay as text.
std::vector<TextSpan> ParseRichText(std::string_view text, const TextSpan& base);

// A laid-out piece: a span part placed on a line (canvas units, relative to
// the rectangle's top-left).
struct TextRun {
    TextSpan span;
    Vec2 position;  // top-left of the run's line box
    Vec2 size;
    int line = 0;
};

class Text : public Node {
public:
    explicit Text(std::string name = {}, std::string text = {});
    ~Text() override;
    std::string_view TypeName() const override { return "Text"; }

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);

    float FontSize() const { return fontSize_; }
    void SetFontSize(float size);
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    TextAlign Alignment() const { return align_; }
    void SetAlignment(TextAlign a);
    bool Bold() const { return bold_; }
    void SetBold(bool on);
    bool Italic() const { return italic_; }
    void SetItalic(bool on);
    const std::string& FontFamily() const { return family_; }
    void SetFontFamily(std::string family);
    bool WordWrap() const { return wrap_; }
    void SetWordWrap(bool on);
    bool RichText() const { return rich_; }
    void SetRichText(bool on);
    // Multiplier of the font's line height.
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s);
    VerticalOverflow Overflow() const { return overflow_; }
    void SetOverflow(VerticalOverflow o);
    bool BestFit() const { return bestFit_; }
    void SetBestFit(bool on, float minSize = 10.0f, float maxSize = 0.0f);  // max 0 = FontSize()
    float BestFitMin() const { return bestFitMin_; }
    float BestFitMax() const { return bestFitMax_; }

    // Layout results (canvas units). Computed on demand with the font service
    // of Resources; empty without one.
    const std::vector<TextRun>& Runs() const;
    int LineCount() const;
    // The font size actually used (differs from FontSize() under BestFit).
    float UsedFontSize() const;
    // Size the text needs: wrapped at the rectangle's width when WordWrap is
    // on, unwrapped otherwise (content-size fitters use it).
    Vec2 PreferredSize() const;

    void Draw(Renderer& renderer, const Transform2D& world, float alpha) const override;

    // Reads the properties listed above from a layout node.
    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;
    void CopyTextStateTo(Text& target) const;

private:
    struct LayoutCache;
    void Invalidate();
    const LayoutCache& Layout() const;

    std::string text_;
    float fontSize_ = 32.0f;
    Color color_ = Color::Black();
    TextAlign align_ = TextAlign::MiddleCenter;
    bool bold_ = false;
    bool italic_ = false;
    std::string family_ = "NotoSans";
    bool wrap_ = true;
    bool rich_ = true;
    float lineSpacing_ = 1.0f;
    VerticalOverflow overflow_ = VerticalOverflow::Overflow;
    bool bestFit_ = false;
    float bestFitMin_ = 10.0f;
    float bestFitMax_ = 0.0f;
    mutable std::unique_ptr<LayoutCache> cache_;
};

}  // namespace pellino::engine
