#include "engine/backend/common/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace pellino::engine::backend {

namespace {

class SdlTexture final : public Texture {
public:
    SdlTexture(SDL_Texture* texture, int w, int h, std::shared_ptr<bool> alive)
        : texture_(texture), width_(w), height_(h), alive_(std::move(alive)) {}
    ~SdlTexture() override {
        // SDL_DestroyRenderer already freed every texture of a dead renderer.
        if (*alive_) SDL_DestroyTexture(texture_);
    }
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    SDL_Texture* Get() const { return *alive_ ? texture_ : nullptr; }

private:
    SDL_Texture* texture_;
    int width_;
    int height_;
    std::shared_ptr<bool> alive_;
};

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
    return std::make_shared<SdlTexture>(tex, image.width, image.height, alive_);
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
    if (texture != nullptr) {
        if (const auto* own = dynamic_cast<const SdlTexture*>(texture)) tex = own->Get();
    }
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
