#pragma once
// Renderer on an SDL_Renderer: triangles through SDL_RenderGeometry with
// per-vertex colour and straight-alpha blending, RGBA textures, a clip stack
// and frame read-back. Shared by the windowed and the headless backend; the
// SDL_Renderer itself is owned by the backend and must outlive this object.
// Internal to the backends (it includes SDL).
#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/Renderer.h"

namespace pellino::engine::backend {

class SdlRenderer final : public Renderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    Vec2 OutputSize() const override;
    // Nothing for an empty or malformed image.
    std::shared_ptr<Texture> CreateTexture(const PixelImage& image) override;
    void Clear(Color color) override;
    void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                       std::span<const int> indices) override;
    void PushClip(Rect pixels) override;
    void PopClip() override;
    bool ReadPixels(PixelImage& out) override;

    // Depth of the clip stack (for the frame loop to assert balance).
    std::size_t ClipDepth() const { return clips_.size(); }

private:
    void ApplyClip();
    // Draws an upright one-colour quad as a rectangle copy; false when the
    // geometry is not such a quad (the caller then draws triangles).
    bool DrawAsBlit(const Texture& texture, std::span<const Vertex> vertices, std::span<const int> indices);

    SDL_Renderer* renderer_;
    // Textures may outlive the renderer (held by screen objects after the
    // backend is gone); they check this flag before releasing SDL memory.
    std::shared_ptr<bool> alive_;
    std::vector<Rect> clips_;  // already intersected, top = innermost
    std::vector<SDL_Vertex> vertices_;  // reused so drawing does not allocate per call
};

}  // namespace pellino::engine::backend
