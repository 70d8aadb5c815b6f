#include "engine/resources/Sprite.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <spdlog/spdlog.h>

namespace pellino::engine {

namespace {
constexpr int kMaxRasterSide = 4096;
constexpr size_t kCachedSizesPerSprite = 4;

// Cairo's ARGB32 is premultiplied, native-endian 0xAARRGGBB; the renderer
// wants straight RGBA bytes. Converts in place: the surface was drawn
// straight into the picture's own buffer (row stride = width * 4), so a
// rasterisation holds one picture-sized buffer instead of two.
void StraightenInPlace(PixelImage& img) {
    uint8_t* px = img.rgba.data();
    const size_t count = static_cast<size_t>(img.width) * img.height;
    for (size_t i = 0; i < count; ++i, px += 4) {
        uint32_t p;
        std::memcpy(&p, px, 4);
        const uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (a != 0 && a != 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        px[0] = static_cast<uint8_t>(r);
        px[1] = static_cast<uint8_t>(g);
        px[2] = static_cast<uint8_t>(b);
        px[3] = static_cast<uint8_t>(a);
    }
}
// The viewBox size of the root <svg> element, found without an XML parser;
// nothing when the document is not plainly shaped (a comment before the root,
// a prefixed root, no viewBox, odd numbers), so the caller parses it fully.
std::optional<Vec2> ScanViewBoxSize(std::string_view text) {
    size_t at = 0;
    for (;;) {
        at = text.find("<svg", at);
        if (at == std::string_view::npos || at + 4 >= text.size()) return std::nullopt;
        const char next = text[at + 4];
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>') break;
        at += 4;
    }
    if (text.substr(0, at).find("<!--") != std::string_view::npos) return std::nullopt;
    const size_t end = text.find('>', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view tag = text.substr(at, end - at);
    size_t pos = 0;
    for (;;) {
        pos = tag.find("viewBox", pos);
        if (pos == std::string_view::npos) return std::nullopt;
        const char before = tag[pos - 1];
        if (before == ' ' || before == '\t' || before == '\n' || before == '\r') break;
        pos += 7;
    }
    pos += 7;
    while (pos < tag.size() && (tag[pos] == ' ' || tag[pos] == '\t' || tag[pos] == '\n' || tag[pos] == '\r')) ++pos;
    if (pos >= tag.size() || tag[pos] != '=') return std::nullopt;
    ++pos;
    while (pos < tag.size() && (tag[pos] == ' ' || tag[pos] == '\t' || tag[pos] == '\n' || tag[pos] == '\r')) ++pos;
    if (pos >= tag.size() || (tag[pos] != '"' && tag[pos] != '\'')) return std::nullopt;
    const char quote = tag[pos++];
    const size_t close = tag.find(quote, pos);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string value(tag.substr(pos, close - pos));
    double nums[4];
    const char* c = value.c_str();
    for (double& n : nums) {
        while (*c == ' ' || *c == ',' || *c == '\t' || *c == '\n' || *c == '\r') ++c;
        char* after = nullptr;
        n = std::strtod(c, &after);
        if (after == c) return std::nullopt;
        c = after;
    }
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') ++c;
    if (*c != '\0' || !(nums[2] > 0) || !(nums[3] > 0) || !std::isfinite(nums[2]) || !std::isfinite(nums[3]))
        return std::nullopt;
    return Vec2{static_cast<float>(nums[2]), static_cast<float>(nums[3])};
}
}  // namespace

struct Sprite::SvgDoc {
    RsvgHandle* handle = nullptr;
    ~SvgDoc() {
        if (handle) g_object_unref(handle);
    }
};

Sprite::~Sprite() = default;

std::shared_ptr<Sprite> Sprite::FromSvg(std::string path, const std::string& svgText) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &error);
    if (!handle) {
        spdlog::warn("Sprite::FromSvg::{}: {}", path, error ? error->message : "unreadable");
        if (error) g_error_free(error);
        return nullptr;
    }
    auto doc = std::make_unique<SvgDoc>();
    doc->handle = handle;

    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    Vec2 natural;
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
        natural = {static_cast<float>(viewBox.width), static_cast<float>(viewBox.height)};
    } else {
        gdouble w = 0, h = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0)
            natural = {static_cast<float>(w), static_cast<float>(h)};
    }
    if (natural.x <= 0 || natural.y <= 0) {
        spdlog::warn("Sprite::FromSvg::{}: no size (viewBox or width/height)", path);
        return nullptr;
    }
    auto sprite = std::shared_ptr<Sprite>(new Sprite());
    sprite->path_ = std::move(path);
    sprite->natural_ = natural;
    sprite->svg_ = std::move(doc);
    sprite->vector_ = true;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::FromSvgDeferred(std::string path, std::string svgText) {
    const auto size = ScanViewBoxSize(svgText);
    if (!size) return FromSvg(std::move(path), svgText);
    auto sprite = std::shared_ptr<Sprite>(new Sprite());
    sprite->path_ = std::move(path);
    sprite->natural_ = *size;
    sprite->pendingSvg_ = std::move(svgText);
    sprite->vector_ = true;
    return sprite;
}

bool Sprite::EnsureParsed() const {
    if (svg_) return true;
    if (pendingSvg_.empty()) return false;
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(pendingSvg_.data()), pendingSvg_.size(), &error);
    // The text is not needed any more either way; a failure is logged once.
    std::string().swap(pendingSvg_);
    if (!handle) {
        spdlog::warn("Sprite::FromSvg::{}: {}", path_, error ? error->message : "unreadable");
        if (error) g_error_free(error);
        return false;
    }
    svg_ = std::make_unique<SvgDoc>();
    svg_->handle = handle;
    return true;
}

std::shared_ptr<Sprite> Sprite::FromPixels(std::string path, PixelImage pixels) {
    if (pixels.Empty() || pixels.rgba.size() != static_cast<size_t>(pixels.width) * pixels.height * 4) return nullptr;
    auto sprite = std::shared_ptr<Sprite>(new Sprite());
    sprite->path_ = std::move(path);
    sprite->natural_ = {static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
    sprite->pixels_ = std::move(pixels);
    return sprite;
}

int Sprite::QuantiseSize(float pixels) {
    const int p = std::max(1, static_cast<int>(std::ceil(pixels - 1e-3f)));
    if (p <= 64) return ((p + 7) / 8) * 8;
    int pow2 = 128;
    while (pow2 < p) pow2 *= 2;
    const int step = pow2 / 8;
    return ((p + step - 1) / step) * step;
}

std::optional<PixelImage> Sprite::Rasterise(int pixelW, int pixelH) const {
    if (pixelW <= 0 || pixelH <= 0) return std::nullopt;
    if (pixels_) return *pixels_;
    if (!EnsureParsed()) return std::nullopt;
    pixelW = std::min(pixelW, kMaxRasterSide);
    pixelH = std::min(pixelH, kMaxRasterSide);
    // Cairo needs rows of width * 4 bytes for ARGB32 (true for every width),
    // which is exactly the picture's layout; the zero-filled buffer is the
    // transparent start cairo expects.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelW) != pixelW * 4) return std::nullopt;
    PixelImage img;
    img.width = pixelW;
    img.height = pixelH;
    img.rgba.resize(static_cast<size_t>(pixelW) * pixelH * 4);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(img.rgba.data(), CAIRO_FORMAT_ARGB32, pixelW, pixelH, pixelW * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    // Stretch the natural-size document to the requested pixels (the image's
    // rectangle decides the aspect; PreserveAspect is handled by the widget).
    cairo_scale(cr, pixelW / static_cast<double>(natural_.x), pixelH / static_cast<double>(natural_.y));
    RsvgRectangle viewport{0, 0, natural_.x, natural_.y};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(svg_->handle, cr, &viewport, &error)) {
        spdlog::warn("Sprite::Rasterise::{}: {}", path_, error ? error->message : "render failed");
        if (error) g_error_free(error);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    StraightenInPlace(img);
    return img;
}

const std::shared_ptr<Sprite>& Sprite::Placeholder() {
    static const std::shared_ptr<Sprite> placeholder = FromSvg(
        "placeholder",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">)"
        R"(<rect x="3" y="3" width="58" height="58" rx="8" fill="#e0109a" stroke="#ffffff" stroke-width="6"/>)"
        R"(<path d="M18 18 L46 46 M46 18 L18 46" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/></svg>)");
    return placeholder;
}

std::shared_ptr<Texture> Sprite::TextureFor(Renderer& renderer, float pixelW, float pixelH) {
    if (!(pixelW > 0.5f) || !(pixelH > 0.5f)) return nullptr;
    // A document that does not parse would draw nothing, and what it shows would vanish.
    if (vector_ && !EnsureParsed() && this != Placeholder().get())
        return Placeholder()->TextureFor(renderer, pixelW, pixelH);
    int w = 0, h = 0;
    if (pixels_) {
        w = pixels_->width;
        h = pixels_->height;
    } else {
        // A size asked for several times in a row is not being tweened: rasterise it
        // exactly, so the renderer copies pixels one to one instead of
        // resampling a larger picture on every frame. Changing sizes share
        // quantised textures.
        // (Exactly the same size, three times: a tween moves it by a fraction
        // each frame.)
        if (pixelW == lastW_ && pixelH == lastH_) {
            repeats_ = std::min(repeats_ + 1, 2);
        } else {
            repeats_ = 0;
            lastW_ = pixelW;
            lastH_ = pixelH;
        }
        const bool steady = repeats_ >= 2;
        const int exactW = std::max(1, static_cast<int>(std::lround(pixelW)));
        const int exactH = std::max(1, static_cast<int>(std::lround(pixelH)));
        w = std::min(steady ? exactW : QuantiseSize(pixelW), kMaxRasterSide);
        h = std::min(steady ? exactH : QuantiseSize(pixelH), kMaxRasterSide);
    }
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].renderer == &renderer && cache_[i].w == w && cache_[i].h == h) {
            if (i + 1 != cache_.size()) std::rotate(cache_.begin() + static_cast<ptrdiff_t>(i),
                                                    cache_.begin() + static_cast<ptrdiff_t>(i) + 1, cache_.end());
            return cache_.back().texture;
        }
    }
    // While the size is changing, a cached raster up to twice as large serves
    // too: the renderer scales it down, and a tween shrinking from a large
    // size does not rasterise (and keep) a picture for every step on the way.
    if (!pixels_ && repeats_ < 2) {
        size_t best = cache_.size();
        for (size_t i = 0; i < cache_.size(); ++i) {
            const CacheEntry& c = cache_[i];
            if (c.renderer != &renderer || c.w < w || c.h < h || c.w > 2 * w || c.h > 2 * h) continue;
            if (best == cache_.size() || static_cast<int64_t>(c.w) * c.h < static_cast<int64_t>(cache_[best].w) * cache_[best].h)
                best = i;
        }
        if (best != cache_.size()) {
            std::rotate(cache_.begin() + static_cast<ptrdiff_t>(best), cache_.begin() + static_cast<ptrdiff_t>(best) + 1,
                        cache_.end());
            return cache_.back().texture;
        }
    }
    auto img = Rasterise(w, h);
    if (!img || img->Empty()) return nullptr;
    ++rasterCount_;
    auto tex = renderer.CreateTexture(*img);
    if (!tex) return nullptr;
    if (cache_.size() >= kCachedSizesPerSprite) cache_.erase(cache_.begin());
    cache_.push_back({&renderer, w, h, tex});
    return tex;
}

}  // namespace pellino::engine
