#pragma once
// FontService on SDL_ttf with HarfBuzz shaping. Text is split into script
// runs; Devanagari runs use the family's Devanagari companion font with the
// "Deva" script so conjuncts and vowel signs are shaped, other runs use the
// family font. Line metrics are the union of both fonts so a label keeps its
// height and baseline whichever script it shows.
//
// Font files: <assetDir>/fonts/<Family>-<Style>.ttf and
// <Family>Devanagari-<Regular|Bold>.ttf (Style: Regular, Bold, Italic,
// BoldItalic), then the system Noto folder, then NotoSans. Opened fonts are
// cached by (file, pixel size). A call handles one line: breaking text into
// lines is the layout's job.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/Backend.h"

struct _TTF_Font;

namespace pellino::engine::backend {

class TtfFontService final : public FontService {
public:
    explicit TtfFontService(std::string assetDir);
    ~TtfFontService() override;
    TtfFontService(const TtfFontService&) = delete;
    TtfFontService& operator=(const TtfFontService&) = delete;

    std::optional<Vec2> Measure(const FontStyle& style, std::string_view utf8) override;
    // An empty run gives an image of width 0 and the line height.
    std::optional<PixelImage> Render(const FontStyle& style, std::string_view utf8) override;
    float LineHeight(const FontStyle& style) override;
    float Ascent(const FontStyle& style) override;

    // Number of distinct (file, size) fonts open (for tests of the cache).
    std::size_t OpenFontCount() const { return fonts_.size(); }

private:
    struct Pair {
        _TTF_Font* latin = nullptr;
        _TTF_Font* devanagari = nullptr;  // may be null; Latin font then draws all
        int ascent = 0;
        int descent = 0;  // positive, below the baseline
        int lineSkip = 0;
    };
    std::optional<Pair> FontsFor(const FontStyle& style);
    _TTF_Font* Open(const std::filesystem::path& file, int pixelSize, bool devanagari);
    std::optional<std::filesystem::path> Find(const std::string& fileName);
    // The font file mapped into memory (nothing when it cannot be): FreeType
    // then reads its tables from memory instead of a seek and a read per
    // table access through a file stream.
    struct MappedFile {
        const void* data = nullptr;
        std::size_t size = 0;
    };
    std::optional<MappedFile> Map(const std::string& file);

    bool ready_ = false;
    std::string assetDir_;
    std::map<std::pair<std::string, int>, _TTF_Font*> fonts_;
    std::map<std::string, std::optional<MappedFile>> mapped_;  // unmapped after every font is closed
    std::map<std::string, std::optional<std::filesystem::path>> found_;
    std::set<std::string> warned_;
};

}  // namespace pellino::engine::backend
