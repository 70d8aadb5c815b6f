/*
 * Turns a FontStyle and one line of UTF-8 into a size or into a white image whose alpha is the
 * glyph coverage. Every public query starts in FontsFor, which picks a file per script through
 * Find, opens it through Open and Map, and merges the metrics of both fonts. Measure and Render
 * then walk the script runs left to right, each run in its own font. File lookups, mappings, fonts
 * and past warnings are kept in members until destruction, without a lock, so calls on one object
 * must not overlap.
 */
#include "engine/backend/common/TtfFontService.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/backend/common/ScriptRuns.h"

namespace pellino::engine::backend {

namespace {

// Searched in this order, and only after the asset directory has no match.
const char* const kSystemFontDirs[] = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
constexpr const char* kDefaultFamily = "NotoSans";

std::string StyleSuffix(const FontStyle& style, bool devanagari) {
    // The Devanagari companions have no italic cut; they stay upright.
    if (devanagari) return style.bold ? "Bold" : "Regular";
    // The combined case has to come first, or a bold italic style would stop at Bold.
    if (style.bold && style.italic) return "BoldItalic";
    if (style.bold) return "Bold";
    if (style.italic) return "Italic";
    return "Regular";
}

// Rounds to whole pixels, so 16.4 gives 16 and 16.5 gives 17, while 0.3 rounds to 0 and is raised
// to 1. The result is part of the font cache key, so sizes that round alike share one font.
int PixelSize(const FontStyle& style) {
    return std::clamp(static_cast<int>(std::lround(style.pixelSize)), 1, 1024);
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

// When TTF_Init fails ready_ stays false: FontsFor then answers nothing for any style, and the
// destructor does not call TTF_Quit.
TtfFontService::TtfFontService(std::string assetDir) : assetDir_(std::move(assetDir)) {
    if (TTF_Init() != 0) {
        spdlog::error("TtfFontService::TTF_Init::{}", TTF_GetError());
        return;
    }
    ready_ = true;
}

// The order matters: an open font still reads from its mapped file, so fonts are closed before the
// memory is unmapped, and TTF_Quit comes after both.
TtfFontService::~TtfFontService() {
    for (auto& [key, font] : fonts_) {
        // Null entries are remembered failures to open.
        if (font != nullptr) TTF_CloseFont(font);
    }
    fonts_.clear();
    for (auto& [path, file] : mapped_) {
        if (file) ::munmap(const_cast<void*>(file->data), file->size);
    }
    if (ready_) TTF_Quit();
}

// Returns the first regular file of that name. Misses are cached too, so a font installed while
// the program runs is not noticed by this object.
std::optional<std::filesystem::path> TtfFontService::Find(const std::string& fileName) {
    if (auto it = found_.find(fileName); it != found_.end()) return it->second;
    std::optional<std::filesystem::path> result;
    // With an error code, a directory that is missing or unreadable counts as no match instead of
    // throwing.
    std::error_code ec;
    if (!assetDir_.empty()) {
        auto p = std::filesystem::path(assetDir_) / "fonts" / fileName;
        if (std::filesystem::is_regular_file(p, ec)) result = p;
    }
    for (const char* dir : kSystemFontDirs) {
        if (result) break;
        auto p = std::filesystem::path(dir) / fileName;
        if (std::filesystem::is_regular_file(p, ec)) result = p;
    }
    found_[fileName] = result;
    return result;
}

// Maps a whole file read-only, once per path. An empty file is refused because a mapping of length
// zero is an error. Open falls back to SDL_ttf's own file access when this gives nothing.
std::optional<TtfFontService::MappedFile> TtfFontService::Map(const std::string& file) {
    if (auto it = mapped_.find(file); it != mapped_.end()) return it->second;
    std::optional<MappedFile> result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data != MAP_FAILED) result = MappedFile{data, static_cast<std::size_t>(st.st_size)};
    }
    // The mapping stays valid after its descriptor is closed, so no descriptor is held per font.
    if (fd >= 0) ::close(fd);
    mapped_[file] = result;
    return result;
}

_TTF_Font* TtfFontService::Open(const std::filesystem::path& file, int pixelSize, bool devanagari) {
    auto key = std::make_pair(file.string(), pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // SDL_ttf sizes are points at 72 dpi, which is pixels per em.
    TTF_Font* font = nullptr;
    if (auto mapped = Map(key.first)) {
        // SDL keeps the pointer and does not copy the bytes, so the mapping must outlive the font.
        SDL_RWops* rw = SDL_RWFromConstMem(mapped->data, static_cast<int>(mapped->size));
        // The 1 hands the SDL_RWops to SDL_ttf, which closes it with the font or when opening
        // fails. The mapped bytes are not released by that.
        if (rw != nullptr) font = TTF_OpenFontRW(rw, 1, pixelSize);
    } else {
        font = TTF_OpenFont(key.first.c_str(), pixelSize);
    }
    if (font == nullptr) {
        // insert reports true only for a new entry, so a file that fails at several sizes is
        // logged once.
        if (warned_.insert(key.first).second) spdlog::warn("TtfFontService::Open::{}: {}", key.first, TTF_GetError());
    } else {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
        if (devanagari) TTF_SetFontScriptName(font, "Deva");
    }
    fonts_[key] = font;  // a failed open is cached too, so it is tried once
    return font;
}

// Gives the two fonts of a style with their joint metrics, or nothing when neither opens. On
// success latin is never null, which Measure and Render rely on when they pick a font for a run.
std::optional<TtfFontService::Pair> TtfFontService::FontsFor(const FontStyle& style) {
    if (!ready_) return std::nullopt;
    const int size = PixelSize(style);
    const std::string family = style.family.empty() ? kDefaultFamily : style.family;

    // For family Foo in bold italic, the Latin search tries Foo-BoldItalic.ttf,
    // NotoSans-BoldItalic.ttf, then NotoSans-Regular.ttf. The Devanagari search starts at
    // FooDevanagari-Bold.ttf and falls back the same way.
    auto locate = [&](bool deva) -> std::optional<std::filesystem::path> {
        const std::string suffix = StyleSuffix(style, deva);
        const std::string mid = deva ? "Devanagari-" : "-";
        if (auto p = Find(family + mid + suffix + ".ttf")) return p;
        if (family != kDefaultFamily) {
            // The prefix keeps these entries apart from the file paths that Open puts in the same
            // set.
            if (warned_.insert("family:" + family + mid + suffix).second) {
                spdlog::warn("TtfFontService::FontsFor::no font {}{}{}, using {}", family, mid, suffix, kDefaultFamily);
            }
            if (auto p = Find(std::string(kDefaultFamily) + mid + suffix + ".ttf")) return p;
        }
        return Find(std::string(kDefaultFamily) + mid + "Regular.ttf");
    };

    Pair pair;
    if (auto p = locate(false)) pair.latin = Open(*p, size, false);
    if (auto p = locate(true)) pair.devanagari = Open(*p, size, true);
    if (pair.latin == nullptr) {
        if (pair.devanagari == nullptr) {
            if (warned_.insert("none").second) spdlog::error("TtfFontService::FontsFor::no usable font for {}", family);
            return std::nullopt;
        }
        // With no Latin font the Devanagari one draws everything.
        pair.latin = pair.devanagari;
    }
    for (TTF_Font* f : {pair.latin, pair.devanagari}) {
        if (f == nullptr) continue;
        pair.ascent = std::max(pair.ascent, TTF_FontAscent(f));
        // SDL_ttf reports the descent as a negative number, so the sign is turned. Ascents of 17
        // and 15 with descents of -5 and -7 give 17 and 7, a line box of 24.
        pair.descent = std::max(pair.descent, -TTF_FontDescent(f));
        pair.lineSkip = std::max(pair.lineSkip, TTF_FontLineSkip(f));
    }
    // The union can be taller than either font's own skip; without this, stacked lines could
    // overlap.
    pair.lineSkip = std::max(pair.lineSkip, pair.ascent + pair.descent);
    return pair;
}

// Adds up the run widths; a run that cannot be sized adds nothing. The height comes from the font
// pair, not from the text, and equals the height of the image Render makes.
std::optional<Vec2> TtfFontService::Measure(const FontStyle& style, std::string_view utf8) {
    auto pair = FontsFor(style);
    if (!pair) return std::nullopt;
    int width = 0;
    for (const ScriptRun& run : SplitScriptRuns(utf8)) {
        TTF_Font* font = run.script == Script::Devanagari && pair->devanagari ? pair->devanagari : pair->latin;
        const std::string text(run.text);
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0) width += w;
    }
    return Vec2(static_cast<float>(width), static_cast<float>(pair->ascent + pair->descent));
}

// Works in two passes: the first renders the runs and finds the total width, the second copies
// their alpha into one image of that size.
std::optional<PixelImage> TtfFontService::Render(const FontStyle& style, std::string_view utf8) {
    auto pair = FontsFor(style);
    if (!pair) return std::nullopt;

    struct Piece {
        std::unique_ptr<SDL_Surface, SurfaceDeleter> surface;
        int x = 0;
        int y = 0;
    };
    std::vector<Piece> pieces;
    int width = 0;
    for (const ScriptRun& run : SplitScriptRuns(utf8)) {
        TTF_Font* font = run.script == Script::Devanagari && pair->devanagari ? pair->devanagari : pair->latin;
        const std::string text(run.text);
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0 || w <= 0) continue;
        SDL_Surface* raw = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        // If rendering fails the width still advances, so later runs keep their place and the
        // image is as wide as Measure says. With a shared ascent of 17 and a font ascent of 15,
        // the piece starts at row 2.
        if (raw != nullptr) {
            // Each font's own baseline sits on the shared one.
            pieces.push_back({std::unique_ptr<SDL_Surface, SurfaceDeleter>(raw), width, pair->ascent - TTF_FontAscent(font)});
        }
        width += w;
    }

    PixelImage image;
    image.width = width;
    image.height = pair->ascent + pair->descent;
    if (width <= 0) return image;
    // Pixels start as white with alpha 0. Colour is then the same everywhere and only alpha
    // carries the shape, so mixing neighbouring pixels when scaling brings in no dark fringe.
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 255;
    }
    for (const Piece& piece : pieces) {
        // RGBA32 means the byte order R, G, B, A on any machine, which puts alpha at offset 3
        // below. A run that cannot be converted is left blank.
        std::unique_ptr<SDL_Surface, SurfaceDeleter> conv(
            SDL_ConvertSurfaceFormat(piece.surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!conv) continue;
        SDL_LockSurface(conv.get());
        const auto* src = static_cast<const uint8_t*>(conv->pixels);
        for (int y = 0; y < conv->h; ++y) {
            const int dy = piece.y + y;
            // The surface can be larger than the measured box; what falls outside is cut off.
            if (dy < 0 || dy >= image.height) continue;
            for (int x = 0; x < conv->w; ++x) {
                const int dx = piece.x + x;
                if (dx < 0 || dx >= image.width) continue;
                // Rows are stepped by pitch because a surface row may be padded beyond w * 4
                // bytes.
                const uint8_t a = src[y * conv->pitch + x * 4 + 3];
                uint8_t& dst = image.rgba[(static_cast<std::size_t>(dy) * image.width + dx) * 4 + 3];
                // Runs may overhang each other by a pixel; keep the stronger coverage.
                dst = std::max(dst, a);
            }
        }
        SDL_UnlockSurface(conv.get());
    }
    return image;
}

// Zero means that no font could be opened.
float TtfFontService::LineHeight(const FontStyle& style) {
    auto pair = FontsFor(style);
    return pair ? static_cast<float>(pair->lineSkip) : 0.0f;
}

float TtfFontService::Ascent(const FontStyle& style) {
    auto pair = FontsFor(style);
    return pair ? static_cast<float>(pair->ascent) : 0.0f;
}

}  // namespace pellino::engine::backend
