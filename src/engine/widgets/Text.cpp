/*
 * Turns a string into styled, positioned runs and draws each as a textured quad. Layout does the
 * work on demand: it parses the markup into spans, breaks them into lines, searches for a size
 * under best fit, then aligns the runs and caches them. Setters that affect layout only mark that
 * cache stale, and the getters and Draw go through Layout, so several changes in a row cost one
 * pass. Draw adds a second cache of textures, which outlives a new layout and is emptied when the
 * pixel scale moves.
 */
#include "engine/widgets/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/Backend.h"
#include "engine/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/LayoutJson.h"

namespace pellino::engine {

// ---------------------------------------------------------------- rich text

namespace {

// One unit of the markup scan. Tags keep their raw text too, because a tag that finds no partner
// is printed from it.
struct Token {
    enum class Kind { Text, Open, Close } kind = Kind::Text;
    std::string raw;   // the literal text (or the whole tag)
    std::string name;  // tag name: color, size, b, i
    std::string value; // tag value
    bool matched = false;
};

// Accepts a number above 0 and up to 1000 that fills the whole string, so "24px" and an empty
// string are refused. Writing !(v > 0) instead of v <= 0 also refuses NaN.
std::optional<float> ParseNumber(std::string_view s) {
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !(v > 0) || v > 1000) return std::nullopt;
    return v;
}

std::string_view Unquote(std::string_view v) {
    // The length check stops a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Recognises one tag at text[pos] == '<'; false when it is not one of ours.
bool ParseTag(std::string_view text, size_t pos, Token& out, size_t& end) {
    const size_t close = text.find('>', pos + 1);
    if (close == std::string_view::npos) return false;
    std::string_view body = text.substr(pos + 1, close - pos - 1);
    // A second '<' means the first was plain text. In "a < b <b>x</b>" the first '<' is refused
    // here, so the scan goes on and reaches the real tag.
    if (body.find('<') != std::string_view::npos) return false;
    Token t;
    t.raw = std::string(text.substr(pos, close - pos + 1));
    if (!body.empty() && body.front() == '/') {
        body.remove_prefix(1);
        if (body != "color" && body != "size" && body != "b" && body != "i") return false;
        t.kind = Token::Kind::Close;
        t.name = std::string(body);
    } else if (body == "b" || body == "i") {
        t.kind = Token::Kind::Open;
        t.name = std::string(body);
    } else if (body.starts_with("color=")) {
        const auto v = Unquote(body.substr(6));
        // ParseRichText later dereferences FromHex on this value without a check, so a colour that
        // does not parse must be turned away here. The lengths are '#' plus 6 or 8 digits.
        if (v.empty() || v.front() != '#' || (v.size() != 7 && v.size() != 9) || !Color::FromHex(v)) return false;
        t.kind = Token::Kind::Open;
        t.name = "color";
        t.value = std::string(v);
    } else if (body.starts_with("size=")) {
        const auto v = Unquote(body.substr(5));
        // Same contract as for colours: the size is parsed again later and dereferenced unchecked.
        if (!ParseNumber(v)) return false;
        t.kind = Token::Kind::Open;
        t.name = "size";
        t.value = std::string(v);
    } else {
        return false;
    }
    // The outputs are written only on success, so a refused tag leaves the caller's token and end
    // position untouched.
    out = std::move(t);
    end = close + 1;
    return true;
}

// Compares style alone; TextSpan's own operator== would also compare the text.
bool SameStyle(const TextSpan& a, const TextSpan& b) {
    return a.color == b.color && a.size == b.size && a.bold == b.bold && a.italic == b.italic;
}

}  // namespace

// Works in three passes: cut the text into tokens, pair the tags, then emit text under a stack of
// styles. Pairing has to finish first, because whether an opening tag is styling or literal text
// depends on what follows it.
std::vector<TextSpan> ParseRichText(std::string_view text, const TextSpan& base) {
    std::vector<Token> tokens;
    size_t i = 0;
    std::string pending;
    while (i < text.size()) {
        if (text[i] == '<') {
            Token tag;
            size_t end = 0;
            if (ParseTag(text, i, tag, end)) {
                if (!pending.empty()) tokens.push_back({Token::Kind::Text, std::move(pending), {}, {}, false});
                // A moved-from string holds an unspecified value, so it is emptied before it
                // collects the next text.
                pending.clear();
                tokens.push_back(std::move(tag));
                i = end;
                continue;
            }
        }
        pending.push_back(text[i]);
        ++i;
    }
    if (!pending.empty()) tokens.push_back({Token::Kind::Text, std::move(pending), {}, {}, false});

    // Pair tags: a close matches the innermost open of the same name; tags
    // left without a partner are shown as they were typed.
    std::vector<size_t> open;
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind == Token::Kind::Open) {
            open.push_back(k);
        } else if (tokens[k].kind == Token::Kind::Close) {
            // Only the last unclosed tag can be closed. In "<b>a<i>b</b>" the close meets "i" on
            // top, so nothing pairs and the whole string comes out as one literal span.
            if (!open.empty() && tokens[open.back()].name == tokens[k].name) {
                tokens[open.back()].matched = true;
                tokens[k].matched = true;
                open.pop_back();
            }
        }
    }

    std::vector<TextSpan> spans;
    std::vector<TextSpan> stack{base};
    auto emit = [&](const std::string& s) {
        if (s.empty()) return;
        const TextSpan& st = stack.back();
        if (!spans.empty() && SameStyle(spans.back(), st)) {
            spans.back().text += s;
        } else {
            TextSpan span = st;
            // The span starts as a copy of the style and its text is replaced, so any text in the
            // base span does not reach the result.
            span.text = s;
            spans.push_back(std::move(span));
        }
    };
    for (const auto& t : tokens) {
        if (t.kind == Token::Kind::Text || !t.matched) {
            emit(t.raw);
        } else if (t.kind == Token::Kind::Open) {
            // Starting from the current style lets nested tags add up: text inside both b and i is
            // bold and italic.
            TextSpan st = stack.back();
            st.text.clear();
            if (t.name == "b") st.bold = true;
            if (t.name == "i") st.italic = true;
            if (t.name == "color") st.color = *Color::FromHex(t.value);
            if (t.name == "size") st.size = *ParseNumber(t.value);
            stack.push_back(std::move(st));
        } else if (stack.size() > 1) {
            stack.pop_back();
        }
    }
    return spans;
}

// ---------------------------------------------------------------- layout

struct Text::LayoutCache {
    // Cleared by Invalidate. The rectangle size, colour and font availability below are the inputs
    // that can change without that call, so Layout compares them itself.
    bool valid = false;
    Vec2 rectSize;
    Color color;
    bool hadFonts = false;
    float usedSize = 0;
    std::vector<TextRun> runs;
    std::vector<float> ascents;  // per run: the font's ascent, canvas units
    int lines = 0;
    Vec2 content;  // laid-out width and height, canvas units
    // Rasterised runs by style and text, for the pixel scale below.
    float textureScale = 0;
    // A null entry records a run that gave no image, so it is not rendered again on each frame.
    std::map<std::string, std::shared_ptr<Texture>> textures;
};

namespace {

// An unbroken stretch of blanks or of other characters, or a single newline. A piece stays within
// one span.
struct Piece {
    std::string text;
    size_t span = 0;
    bool space = false;
    bool newline = false;
};

// Scale 1 gives measurements in canvas units; Draw passes its texture scale to get real pixels.
// The size is held at 1 pixel or more.
FontStyle StyleFor(const std::string& family, const TextSpan& s, float pixelScale) {
    FontStyle f;
    f.family = family;
    f.pixelSize = std::max(1.0f, s.size * pixelScale);
    f.bold = s.bold;
    f.italic = s.italic;
    return f;
}

// Entry k of ascents belongs to run k. fitsWidth turns false when a single unbreakable piece is
// wider than the limit.
struct LayoutResult {
    std::vector<TextRun> runs;
    std::vector<float> ascents;
    int lines = 0;
    Vec2 content;
    bool fitsWidth = true;
};

// Lays the spans out in canvas units. maxWidth <= 0 means no wrapping.
LayoutResult LayoutSpans(FontService& fonts, const std::string& family, const std::vector<TextSpan>& spans,
                         float maxWidth, float lineSpacing) {
    std::vector<Piece> pieces;
    for (size_t s = 0; s < spans.size(); ++s) {
        const std::string& t = spans[s].text;
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == '\n') {
                pieces.push_back({"", s, false, true});
                ++i;
                continue;
            }
            // Looking at single bytes is enough for UTF-8, since multi-byte characters contain no
            // ASCII bytes.
            const bool sp = t[i] == ' ' || t[i] == '\t';
            size_t j = i;
            while (j < t.size() && t[j] != '\n' && ((t[j] == ' ' || t[j] == '\t') == sp)) ++j;
            pieces.push_back({t.substr(i, j - i), s, sp, false});
            i = j;
        }
    }

    LayoutResult out;
    struct LineRun {
        size_t span;
        std::string text;
    };
    // Starts with one line, so even empty text counts as one line and takes up its height.
    std::vector<std::vector<LineRun>> lines(1);
    std::vector<float> widths(1, 0.0f);
    auto measure = [&](size_t span, const std::string& text) {
        if (text.empty()) return 0.0f;
        auto m = fonts.Measure(StyleFor(family, spans[span], 1.0f), text);
        return m ? m->x : 0.0f;
    };
    auto lineWidth = [&](const std::vector<LineRun>& l) {
        float w = 0;
        for (const auto& r : l) w += measure(r.span, r.text);
        return w;
    };
    for (const auto& p : pieces) {
        if (p.newline) {
            lines.emplace_back();
            widths.push_back(0);
            continue;
        }
        auto& line = lines.back();
        if (p.space && line.empty() && lines.size() > 1 && maxWidth > 0) continue;  // no leading space after a wrap
        const float w = measure(p.span, p.text);
        // With a limit of 100, 70 already on the line and a word of 50, the sum of 120 starts a
        // new line. A word on an empty line is placed however wide it is, as a new line would not
        // help it. The 0.01 absorbs float rounding.
        if (maxWidth > 0 && !p.space && !line.empty() && widths.back() + w > maxWidth + 0.01f) {
            // Trailing spaces of the wrapped line do not count.
            while (!line.empty() && line.back().text.find_first_not_of(" \t") == std::string::npos) line.pop_back();
            widths.back() = lineWidth(line);
            lines.emplace_back();
            widths.push_back(0);
        }
        // Fetched again because adding a line may reallocate the vector and leave the earlier
        // reference dangling.
        auto& cur = lines.back();
        // Neighbouring pieces of one span are joined into one run, so the font service later
        // measures and shapes the phrase as a whole. The running width is a sum of separate pieces
        // and serves for breaking; final sizes come from measuring the joined run.
        if (!cur.empty() && cur.back().span == p.span)
            cur.back().text += p.text;
        else
            cur.push_back({p.span, p.text});
        widths.back() += w;
        if (maxWidth > 0 && !p.space && w > maxWidth + 0.01f) out.fitsWidth = false;
    }

    float y = 0;
    float maxW = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto& line = lines[li];
        // Spaces at the end of a line are not drawn, so centring stays true.
        if (maxWidth > 0)
            while (!line.empty() && line.back().text.find_first_not_of(" \t") == std::string::npos) line.pop_back();
        float lineH = 0, ascent = 0;
        if (line.empty()) {
            // An empty line still takes the height of the style it is in.
            const TextSpan& st = spans.empty() ? TextSpan{} : spans[0];
            lineH = fonts.LineHeight(StyleFor(family, st, 1.0f));
            ascent = fonts.Ascent(StyleFor(family, st, 1.0f));
        }
        // The tallest style on the line sets its height, and the largest ascent sets its baseline.
        for (const auto& r : line) {
            const FontStyle fs = StyleFor(family, spans[r.span], 1.0f);
            lineH = std::max(lineH, fonts.LineHeight(fs));
            ascent = std::max(ascent, fonts.Ascent(fs));
        }
        float x = 0;
        for (const auto& r : line) {
            const FontStyle fs = StyleFor(family, spans[r.span], 1.0f);
            const auto m = fonts.Measure(fs, r.text);
            // A run that cannot be measured is kept with zero width and its line height.
            const Vec2 size = m ? *m : Vec2{0, fonts.LineHeight(fs)};
            TextRun run;
            run.span = spans[r.span];
            run.span.text = r.text;
            const float runAscent = fonts.Ascent(fs);
            // Puts mixed sizes on one baseline: with ascents of 30 and 15, the smaller run is
            // moved down by 15.
            run.position = {x, y + (ascent - runAscent)};
            run.size = size;
            run.line = static_cast<int>(li);
            out.runs.push_back(std::move(run));
            out.ascents.push_back(runAscent);
            x += size.x;
        }
        maxW = std::max(maxW, x);
        // Spacing applies between lines, not below the last: two lines of 40 at spacing 1.5 give
        // 60 + 40 = 100.
        y += lineH * (li + 1 < lines.size() ? lineSpacing : 1.0f);
    }
    out.lines = static_cast<int>(lines.size());
    out.content = {maxW, y};
    return out;
}

}  // namespace

Text::Text(std::string name, std::string text) : Node(std::move(name)), text_(std::move(text)) {}
// Defined here, where LayoutCache is complete; the unique_ptr in the header could not destroy the
// type from its forward declaration.
Text::~Text() = default;

// Leaves the cache object alive, so its textures survive and runs that come out the same need no
// new rasterising. There is no cache before the first layout.
void Text::Invalidate() {
    if (cache_) cache_->valid = false;
}
void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Invalidate();
}
void Text::SetFontSize(float size) {
    // Layout divides by this size when it scales explicit sizes, so it must not reach zero.
    fontSize_ = std::max(1.0f, size);
    Invalidate();
}
void Text::SetAlignment(TextAlign a) {
    align_ = a;
    Invalidate();
}
void Text::SetBold(bool on) {
    bold_ = on;
    Invalidate();
}
void Text::SetItalic(bool on) {
    italic_ = on;
    Invalidate();
}
void Text::SetFontFamily(std::string family) {
    family_ = std::move(family);
    Invalidate();
}
void Text::SetWordWrap(bool on) {
    wrap_ = on;
    Invalidate();
}
void Text::SetRichText(bool on) {
    rich_ = on;
    Invalidate();
}
void Text::SetLineSpacing(float s) {
    lineSpacing_ = s;
    Invalidate();
}
void Text::SetOverflow(VerticalOverflow o) {
    overflow_ = o;
    Invalidate();
}
void Text::SetBestFit(bool on, float minSize, float maxSize) {
    bestFit_ = on;
    bestFitMin_ = std::max(1.0f, minSize);
    // Stored as given: Layout reads zero or less as the normal font size, and lowers the minimum
    // if it exceeds the maximum.
    bestFitMax_ = maxSize;
    Invalidate();
}

// Const for callers, but it rewrites the mutable cache. References handed out by Runs refer to
// that cache, so a later layout changes what they show.
const Text::LayoutCache& Text::Layout() const {
    if (!cache_) cache_ = std::make_unique<LayoutCache>();
    LayoutCache& c = *cache_;
    FontService* fonts = Resources::TryInstance() ? Resources::TryInstance()->Fonts() : nullptr;
    if (c.valid && c.rectSize == Size() && c.color == color_ && c.hadFonts == (fonts != nullptr)) return c;
    // Set before the font check, so the empty result without a font service is cached as well.
    // Once a service appears, the hadFonts comparison forces a real layout.
    c.valid = true;
    c.rectSize = Size();
    c.color = color_;
    c.hadFonts = fonts != nullptr;
    c.runs.clear();
    c.ascents.clear();
    c.lines = 0;
    c.content = {};
    c.usedSize = fontSize_;
    if (!fonts) return c;

    // Builds the spans for a trial size, since best fit lays the same text out at several sizes.
    auto spansAt = [&](float size) {
        TextSpan base;
        base.color = color_;
        base.size = size;
        base.bold = bold_;
        base.italic = italic_;
        std::vector<TextSpan> spans;
        if (rich_) {
            spans = ParseRichText(text_, base);
            // Explicit <size> values scale with the best-fit size.
            const float k = size / fontSize_;
            // With a font size of 32 and a trial size of 24, k is 0.75 and an explicit size of 16
            // becomes 12, which keeps the proportions.
            if (k != 1.0f)
                for (auto& s : spans)
                    if (s.size != size) s.size *= k;
        } else {
            base.text = text_;
            spans.push_back(base);
        }
        return spans;
    };
    // Zero switches wrapping off in LayoutSpans, so a rectangle of zero width does not wrap
    // either.
    const float maxWidth = wrap_ ? Size().x : 0.0f;
    auto fits = [&](const LayoutResult& r) {
        // When wrapping, width fails only through a word too wide for its line. Without wrapping
        // fitsWidth stays true, so the content width is compared instead.
        return r.fitsWidth && r.content.y <= Size().y + 0.01f && (wrap_ || r.content.x <= Size().x + 0.01f);
    };

    float used = fontSize_;
    LayoutResult result = LayoutSpans(*fonts, family_, spansAt(used), maxWidth, lineSpacing_);
    if (bestFit_) {
        const float hi = bestFitMax_ > 0 ? bestFitMax_ : fontSize_;
        const float lo = std::min(bestFitMin_, hi);
        // Largest whole size in [lo, hi] that fits; lo when none does.
        int a = static_cast<int>(std::ceil(lo)), b = static_cast<int>(std::floor(hi));
        used = lo;
        // The upper limit is tried first, so text that already fits keeps that exact size, even a
        // fractional one.
        result = LayoutSpans(*fonts, family_, spansAt(hi), maxWidth, lineSpacing_);
        if (fits(result)) {
            used = hi;
        } else {
            int best = -1;
            // Binary search, relying on smaller text fitting wherever larger text does. From 10 to
            // 32 with 18 the largest fit, it tries 21 (no), 15 (yes), 18 (yes) and 19 (no), and
            // ends with 18.
            while (a <= b) {
                const int m = (a + b) / 2;
                if (fits(LayoutSpans(*fonts, family_, spansAt(static_cast<float>(m)), maxWidth, lineSpacing_))) {
                    best = m;
                    a = m + 1;
                } else {
                    b = m - 1;
                }
            }
            // best stays -1 when no whole size fits or none lies between the limits, as with 10.2
            // to 10.8.
            used = best > 0 ? static_cast<float>(best) : lo;
            result = LayoutSpans(*fonts, family_, spansAt(used), maxWidth, lineSpacing_);
        }
    }
    c.usedSize = used;

    // Alignment inside the rectangle (positions relative to its top-left).
    const int col = static_cast<int>(align_) % 3, row = static_cast<int>(align_) / 3;
    // Negative when the text is taller than the rectangle: content of 80 in a height of 50,
    // centred, starts at -15 and sticks out equally at both ends.
    const float offY = (Size().y - result.content.y) * (row * 0.5f);
    std::vector<float> lineWidths(static_cast<size_t>(std::max(result.lines, 1)), 0.0f);
    // Summed from the measured runs, so all runs of a line shift by the same amount and keep their
    // spacing.
    for (const auto& r : result.runs) lineWidths[static_cast<size_t>(r.line)] += r.size.x;
    for (size_t k = 0; k < result.runs.size(); ++k) {
        TextRun& r = result.runs[k];
        r.position.x += (Size().x - lineWidths[static_cast<size_t>(r.line)]) * (col * 0.5f);
        r.position.y += offY;
        // Tested after alignment and against the bottom edge alone, with half a unit of tolerance.
        // The line count and content size below still include dropped runs.
        if (overflow_ == VerticalOverflow::Truncate && r.position.y + r.size.y > Size().y + 0.5f) continue;
        c.runs.push_back(r);
        c.ascents.push_back(result.ascents[k]);
    }
    c.lines = result.lines;
    c.content = result.content;
    return c;
}

const std::vector<TextRun>& Text::Runs() const { return Layout().runs; }
int Text::LineCount() const { return Layout().lines; }
float Text::UsedFontSize() const { return Layout().usedSize; }
Vec2 Text::PreferredSize() const { return Layout().content; }

void Text::Draw(Renderer& renderer, const Transform2D& world, float alpha) const {
    if (text_.empty() || alpha <= 0.0f) return;
    // This call also guarantees that cache_ exists for the texture work below.
    const LayoutCache& layout = Layout();
    FontService* fonts = Resources::TryInstance() ? Resources::TryInstance()->Fonts() : nullptr;
    if (!fonts || layout.runs.empty()) return;
    // Lengths of the transformed x and y axes, so rotation does not affect them: scale 2 turned by
    // 90 degrees still gives 2. The larger one is used so that neither axis is drawn from too few
    // pixels.
    const float sx = std::sqrt(world.a * world.a + world.b * world.b);
    const float sy = std::sqrt(world.c * world.c + world.d * world.d);
    const float scale = std::max(sx, sy);
    if (scale <= 0.0f) return;
    // Re-rasterise only when the pixel scale moved noticeably.
    if (std::fabs(layout.textureScale - scale) > layout.textureScale * 0.02f) {
        cache_->textures.clear();
        cache_->textureScale = scale;
    }
    // The stored scale, not the current one, must serve both for rasterising and for converting
    // back, or reused textures would be drawn at the wrong size.
    const float texScale = cache_->textureScale;
    const Rect rect = LocalRect();
    for (const TextRun& run : layout.runs) {
        if (run.span.text.empty()) continue;
        const FontStyle fs = StyleFor(family_, run.span, texScale);
        // Colour is left out of the key because it is applied when drawing, so recolouring a text
        // reuses its textures.
        std::string key = family_ + '|' + std::to_string(fs.pixelSize) + (fs.bold ? "b" : "") + (fs.italic ? "i" : "") +
                          '|' + run.span.text;
        auto it = cache_->textures.find(key);
        if (it == cache_->textures.end()) {
            std::shared_ptr<Texture> tex;
            if (auto img = fonts->Render(fs, run.span.text); img && !img->Empty()) tex = renderer.CreateTexture(*img);
            it = cache_->textures.emplace(std::move(key), std::move(tex)).first;
        }
        if (!it->second) continue;
        // Converts pixels to canvas units: a texture 64 pixels wide at scale 2 covers 32 units.
        const float w = static_cast<float>(it->second->Width()) / texScale;
        const float h = static_cast<float>(it->second->Height()) / texScale;
        // Run positions count from the rectangle's top-left corner, while the transform expects
        // node coordinates, so the rectangle's origin is added.
        const float x = rect.x + run.position.x, y = rect.y + run.position.y;
        const Color c = run.span.color;
        renderer.DrawQuad(it->second.get(),
                          {world.Apply({x, y}), world.Apply({x + w, y}), world.Apply({x + w, y + h}), world.Apply({x, y + h})},
                          {0, 0, 1, 1}, Color{c.r, c.g, c.b, c.a * alpha});
    }
}

// Goes through the setters so that their limits and cache invalidation apply. Keys that are absent
// keep the current settings.
void Text::ReadProperties(const nlohmann::json& props) {
    if (auto t = layout::String(props, "text")) SetText(*t);
    float f = fontSize_;
    if (layout::Read(props, "fontSize", f)) SetFontSize(f);
    // Written without a setter; Layout notices the change by comparing colours.
    layout::Read(props, "color", color_);
    if (auto a = layout::String(props, "align")) {
        static const std::pair<const char*, TextAlign> kNames[] = {
            {"UpperLeft", TextAlign::UpperLeft},     {"UpperCenter", TextAlign::UpperCenter},
            {"UpperRight", TextAlign::UpperRight},   {"MiddleLeft", TextAlign::MiddleLeft},
            {"MiddleCenter", TextAlign::MiddleCenter}, {"MiddleRight", TextAlign::MiddleRight},
            {"LowerLeft", TextAlign::LowerLeft},     {"LowerCenter", TextAlign::LowerCenter},
            {"LowerRight", TextAlign::LowerRight}};
        // A name that matches no entry leaves the alignment as it was.
        for (const auto& [n, v] : kNames)
            if (*a == n) SetAlignment(v);
    }
    bool b = false;
    if (layout::Read(props, "bold", b)) SetBold(b);
    if (layout::Read(props, "italic", b)) SetItalic(b);
    if (layout::Read(props, "wrap", b)) SetWordWrap(b);
    if (layout::Read(props, "richText", b)) SetRichText(b);
    if (layout::Read(props, "lineSpacing", f)) SetLineSpacing(f);
    if (auto o = layout::String(props, "overflow")) SetOverflow(*o == "Truncate" ? VerticalOverflow::Truncate : VerticalOverflow::Overflow);
    if (auto fam = layout::String(props, "font")) SetFontFamily(*fam);
    bool bf = bestFit_;
    float mn = bestFitMin_, mx = bestFitMax_;
    // The single | is deliberate: || would stop at the first key found and skip reading the
    // others.
    const bool any = layout::Read(props, "bestFit", bf) | layout::Read(props, "bestFitMin", mn) |
                     layout::Read(props, "bestFitMax", mx);
    if (any) SetBestFit(bf, mn, mx);
    bool rc = RaycastTarget();
    if (layout::Read(props, "raycastTarget", rc)) SetRaycastTarget(rc);
}

std::unique_ptr<Node> Text::CloneSelf() const {
    auto copy = std::make_unique<Text>(Name());
    CopyTextStateTo(*copy);
    return copy;
}

// Copies the settings but not the cache, so the target builds its own runs and textures.
// Invalidate is needed in case the target was laid out before the copy.
void Text::CopyTextStateTo(Text& target) const {
    CopyNodeStateTo(target);
    target.text_ = text_;
    target.fontSize_ = fontSize_;
    target.color_ = color_;
    target.align_ = align_;
    target.bold_ = bold_;
    target.italic_ = italic_;
    target.family_ = family_;
    target.wrap_ = wrap_;
    target.rich_ = rich_;
    target.lineSpacing_ = lineSpacing_;
    target.overflow_ = overflow_;
    target.bestFit_ = bestFit_;
    target.bestFitMin_ = bestFitMin_;
    target.bestFitMax_ = bestFitMax_;
    target.Invalidate();
}

}  // namespace pellino::engine
