#pragma once
// Sprite: a picture by path, drawn at whatever pixel size the screen needs.
//
// Vector sprites (SVG) are parsed once and rasterised on demand at the drawn
// pixel size; sprites read from the asset folder are parsed only when first
// drawn, since a screen sets many sprites on nodes that stay hidden; raster sprites (PNG pictures, downloaded photos) keep their
// pixels and are scaled by the renderer. Textures are cached per renderer and
// per quantised size so a tween that grows a sprite does not re-rasterise on
// every frame. Optional nine-slice borders (left, top, right, bottom) are in
// the sprite's natural units.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Renderer.h"

namespace pellino::engine {

struct SliceBorder {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
};

class Sprite {
public:
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Parses SVG text; nothing when it is not a usable SVG.
    static std::shared_ptr<Sprite> FromSvg(std::string path, const std::string& svgText);
    // Keeps the SVG text and parses it at the first rasterisation. The size
    // comes from the root element's viewBox; without a readable one this is
    // FromSvg. A document that then fails to parse draws nothing (logged once).
    static std::shared_ptr<Sprite> FromSvgDeferred(std::string path, std::string svgText);
    // Raster picture (straight RGBA8).
    static std::shared_ptr<Sprite> FromPixels(std::string path, PixelImage pixels);
    // What is drawn in place of a sprite that is missing or cannot be read: a magenta tile with a
    // white cross, so the thing it stands for stays on screen and the fault shows. One shared
    // instance.
    static const std::shared_ptr<Sprite>& Placeholder();

    const std::string& Path() const { return path_; }
    // Natural size in canvas units (SVG viewBox, or pixel size of a picture).
    Vec2 NaturalSize() const { return natural_; }
    bool IsVector() const { return vector_; }
    const SliceBorder& Border() const { return border_; }
    void SetBorder(SliceBorder b) { border_ = b; }

    // A texture of about pixelW x pixelH pixels. Vector sprites asked for a
    // new size are rasterised at a size rounded up to a step, so a tween that
    // changes the size reuses a few textures; asked for the same size as the
    // previous two calls, they are rasterised at exactly that size (a steady
    // sprite is then copied one to one). While the size changes, a cached
    // texture up to twice the quantised size is reused instead of rasterising
    // a new one (a tween shrinking from a large size keeps its first raster).
    // Raster sprites return their one
    // texture. A vector sprite whose document turns out to be unreadable
    // gives the placeholder's texture (logged once). Null when the size is
    // not drawable.
    std::shared_ptr<Texture> TextureFor(Renderer& renderer, float pixelW, float pixelH);
    // Rasterises without caching (tests, screenshots of single sprites).
    std::optional<PixelImage> Rasterise(int pixelW, int pixelH) const;
    // Number of rasterisations done so far (cache behaviour in tests).
    int RasterCount() const { return rasterCount_; }

    // Quantises one pixel dimension: sizes up to 64 step by 8, then by 1/8 of
    // the next power of two. Always >= the input.
    static int QuantiseSize(float pixels);

private:
    Sprite() = default;
    struct SvgDoc;
    // Parses the kept SVG text the first time; false when there is no usable document.
    bool EnsureParsed() const;
    std::string path_;
    Vec2 natural_;
    SliceBorder border_;
    mutable std::unique_ptr<SvgDoc> svg_;
    mutable std::string pendingSvg_;  // SVG text not parsed yet
    bool vector_ = false;
    std::optional<PixelImage> pixels_;
    // Cache key: renderer identity and quantised size; a few sizes are kept
    // (most recently used last) so one sprite drawn at two sizes stays cheap.
    struct CacheEntry {
        const Renderer* renderer;
        int w, h;
        std::shared_ptr<Texture> texture;
    };
    std::vector<CacheEntry> cache_;
    // Exact pixel size of the previous request (vector sprites) and how many
    // requests in a row repeated it.
    float lastW_ = 0, lastH_ = 0;
    int repeats_ = 0;
    int rasterCount_ = 0;
};

}  // namespace pellino::engine
