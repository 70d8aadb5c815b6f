#include "engine/backend/common/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace pellino::engine::backend {

namespace {

class SdlTexture final : public Texture {
public:
    SdlTexture(SDL_Texture* texture, int w, int h, bool opaque, std::shared_ptr<bool> alive)
        : texture_(texture), width_(w), height_(h), opaque_(opaque), alive_(std::move(alive)) {}
    ~SdlTexture() override {
        // SDL_DestroyRenderer already freed every texture of a dead renderer.
        if (!*alive_) return;
        SDL_DestroyTexture(texture_);
        for (const auto& t : tinted_) SDL_DestroyTexture(t.texture);
    }
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    SDL_Texture* Get() const { return *alive_ ? texture_ : nullptr; }
    // Every pixel has full alpha: under an opaque tint it may be copied
    // without blending.
    bool Opaque() const { return opaque_; }

    // A copy with its colour already multiplied by rgb (0xRRGGBB), made once
    // per colour: the software rasteriser is several times slower per pixel
    // when it modulates colour on every draw. A few colours are kept (a cell
    // is recoloured rarely; a texture is shared by cells of a few colours).
    SDL_Texture* Tinted(SDL_Renderer* renderer, uint32_t rgb) const {
        for (const auto& t : tinted_)
            if (t.rgb == rgb) return t.texture;
        SDL_Texture* copy = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (copy == nullptr) return nullptr;
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, copy) != 0) {
            SDL_DestroyTexture(copy);
            return nullptr;
        }
        // A plain copy with colour modulation keeps the alpha channel as it is.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture_, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                               static_cast<uint8_t>(rgb));
        SDL_SetTextureAlphaMod(texture_, 255);
        SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
        SDL_SetTextureColorMod(texture_, 255, 255, 255);
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer, previous);
        SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
        if (tinted_.size() >= kTintedCopies) {
            SDL_DestroyTexture(tinted_.front().texture);
            tinted_.erase(tinted_.begin());
        }
        tinted_.push_back({rgb, copy});
        return copy;
    }

private:
    static constexpr std::size_t kTintedCopies = 4;
    struct TintedCopy {
        uint32_t rgb;
        SDL_Texture* texture;
    };
    SDL_Texture* texture_;
    int width_;
    int height_;
    bool opaque_;
    mutable std::vector<TintedCopy> tinted_;
    std::shared_ptr<bool> alive_;
};

bool AllOpaque(const PixelImage& image) {
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height * 4;
    for (std::size_t i = 3; i < n; i += 4)
        if (image.rgba[i] != 255) return false;
    return true;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// Texture coordinate to a whole texel edge, or -1 when it falls between texels.
int TexelEdge(float uv, int size) {
    const float t = uv * static_cast<float>(size);
    const float r = std::round(t);
    return std::fabs(t - r) < 0.01f ? static_cast<int>(r) : -1;
}

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Rect Intersect(Rect a, Rect b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.w, b.x + b.w);
    const float bottom = std::min(a.y + a.h, b.y + b.h);
    return Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer), alive_(std::make_shared<bool>(true)) {
    // Flat triangles use the draw blend mode; straight alpha like the textures.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer() { *alive_ = false; }

Vec2 SdlRenderer::OutputSize() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

std::shared_ptr<Texture> SdlRenderer::CreateTexture(const PixelImage& image) {
    if (image.Empty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         image.width, image.height);
    if (tex == nullptr) {
        spdlog::warn("SdlRenderer::CreateTexture::{}x{}: {}", image.width, image.height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(tex, image.width, image.height, AllOpaque(image), alive_);
}

void SdlRenderer::Clear(Color color) {
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                std::span<const int> indices) {
    if (vertices.empty()) return;
    // An empty clip would otherwise mean "no clip" to some SDL renderers.
    if (!clips_.empty() && (clips_.back().w <= 0.0f || clips_.back().h <= 0.0f)) return;

    SDL_Texture* tex = nullptr;
    const SdlTexture* own = texture != nullptr ? dynamic_cast<const SdlTexture*>(texture) : nullptr;
    if (own != nullptr) tex = own->Get();
    if (tex != nullptr && DrawAsBlit(*own, vertices, indices)) return;
    // One vertex array in SDL's own layout keeps it to a single call.
    vertices_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        vertices_[i].position = SDL_FPoint{v.position.x, v.position.y};
        vertices_[i].color = ToSdl(v.color);
        vertices_[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
    }
    const int count = static_cast<int>(indices.size());
    if (count > 0) {
        for (int idx : indices) {
            if (idx < 0 || static_cast<std::size_t>(idx) >= vertices.size()) {
                spdlog::warn("SdlRenderer::DrawTriangles::index {} out of {} vertices", idx, vertices.size());
                return;
            }
        }
    }
    if (SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()),
                           count > 0 ? indices.data() : nullptr, count) != 0) {
        spdlog::warn("SdlRenderer::DrawTriangles::{}", SDL_GetError());
    }
}

bool SdlRenderer::DrawAsBlit(const Texture& texture, std::span<const Vertex> vertices, std::span<const int> indices) {
    // The common case is one upright quad with one colour, corners in the
    // order the widgets build them. A rectangle copy of it is much cheaper in
    // the software rasteriser than two triangles: whole rows are blended (or
    // just copied) at once, and the colour is applied once per texture.
    if (vertices.size() != 4) return false;
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (!indices.empty() && !std::equal(indices.begin(), indices.end(), std::begin(kQuad), std::end(kQuad))) return false;
    if (indices.empty()) return false;
    const Vertex& tl = vertices[0];
    const Vertex& tr = vertices[1];
    const Vertex& br = vertices[2];
    const Vertex& bl = vertices[3];
    if (!Near(tl.position.y, tr.position.y) || !Near(tr.position.x, br.position.x) ||
        !Near(br.position.y, bl.position.y) || !Near(bl.position.x, tl.position.x))
        return false;
    if (!(br.position.x > tl.position.x) || !(br.position.y > tl.position.y)) return false;
    if (!Near(tl.uv.y, tr.uv.y) || !Near(tr.uv.x, br.uv.x) || !Near(br.uv.y, bl.uv.y) || !Near(bl.uv.x, tl.uv.x))
        return false;
    const SDL_Color c = ToSdl(tl.color);
    for (const Vertex& v : vertices) {
        const SDL_Color o = ToSdl(v.color);
        if (o.r != c.r || o.g != c.g || o.b != c.b || o.a != c.a) return false;
    }
    const int u0 = TexelEdge(tl.uv.x, texture.Width());
    const int u1 = TexelEdge(br.uv.x, texture.Width());
    const int v0 = TexelEdge(tl.uv.y, texture.Height());
    const int v1 = TexelEdge(br.uv.y, texture.Height());
    if (u0 < 0 || u1 <= u0 || v0 < 0 || v1 <= v0) return false;

    // Whole pixels whose centres the quad covers, as the triangle rasteriser
    // fills them.
    const int left = static_cast<int>(std::floor(tl.position.x));
    const int top = static_cast<int>(std::floor(tl.position.y));
    const int right = static_cast<int>(std::floor(br.position.x));
    const int bottom = static_cast<int>(std::floor(br.position.y));
    if (right <= left || bottom <= top) return true;  // covers no pixel centre

    const auto& own = static_cast<const SdlTexture&>(texture);
    SDL_Texture* tex = own.Get();
    const bool white = c.r == 255 && c.g == 255 && c.b == 255;
    if (!white) {
        tex = own.Tinted(renderer_, (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
        if (tex == nullptr) return false;
        ApplyClip();  // the render target switch may reset it
    }
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, c.a);
    // An opaque picture under an opaque tint hides what is below it, so a
    // plain copy gives the same pixels without the per-pixel blend.
    SDL_SetTextureBlendMode(tex, own.Opaque() && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    const SDL_Rect src{u0, v0, u1 - u0, v1 - v0};
    SDL_Rect dst{left, top, right - left, bottom - top};
    // A texture made for this size may miss the covered pixels by one where
    // the quad starts between pixels; a one-pixel stretch would resample the
    // whole picture, so it is copied at its own size instead.
    if (std::abs(dst.w - src.w) <= 1) dst.w = src.w;
    if (std::abs(dst.h - src.h) <= 1) dst.h = src.h;
    const int rc = SDL_RenderCopy(renderer_, tex, &src, &dst);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(tex, 255);
    if (rc != 0) spdlog::warn("SdlRenderer::DrawAsBlit::{}", SDL_GetError());
    return true;
}

void SdlRenderer::PushClip(Rect pixels) {
    clips_.push_back(clips_.empty() ? Intersect(pixels, Rect{0, 0, OutputSize().x, OutputSize().y})
                                    : Intersect(pixels, clips_.back()));
    ApplyClip();
}

void SdlRenderer::PopClip() {
    if (clips_.empty()) {
        spdlog::warn("SdlRenderer::PopClip::unbalanced");
        return;
    }
    clips_.pop_back();
    ApplyClip();
}

void SdlRenderer::ApplyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& r = clips_.back();
    // Whole pixels that the rectangle touches at least half-way, so two
    // adjacent clips neither overlap nor leave a gap.
    const int left = static_cast<int>(std::lround(r.x));
    const int top = static_cast<int>(std::lround(r.y));
    const int right = static_cast<int>(std::lround(r.x + r.w));
    const int bottom = static_cast<int>(std::lround(r.y + r.h));
    const SDL_Rect rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(renderer_, &rect);
}

bool SdlRenderer::ReadPixels(PixelImage& out) {
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    PixelImage image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    // The clip rectangle does not limit read-back, but the viewport does; the
    // viewport is always the whole output here.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4) != 0) {
        spdlog::warn("SdlRenderer::ReadPixels::{}", SDL_GetError());
        return false;
    }
    out = std::move(image);
    return true;
}

}  // namespace pellino::engine::backend
