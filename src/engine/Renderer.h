#pragma once
// Drawing surface the backends implement. Screen objects draw through it in
// output pixels; the canvas turns node transforms into pixel quads first.
// Textures are created from CPU pixel images (sprites rasterised from SVG,
// text rendered by the font service) and owned by shared pointers.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/Math.h"

namespace pellino::engine {

// Straight (not premultiplied) RGBA8 pixels, rows top to bottom.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    bool Empty() const { return width <= 0 || height <= 0; }
};

class Texture {
public:
    virtual ~Texture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

struct Vertex {
    Vec2 position;  // output pixels
    Color color;    // multiplied with the texture (alpha included)
    Vec2 uv;        // 0..1 texture coordinates
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Size of the drawing surface in pixels.
    virtual Vec2 OutputSize() const = 0;
    virtual std::shared_ptr<Texture> CreateTexture(const PixelImage& image) = 0;
    virtual void Clear(Color color) = 0;
    // Textured (or, with a null texture, flat) triangles; indices may be empty
    // for a plain triangle list.
    virtual void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                               std::span<const int> indices) = 0;
    // Convenience: a quad with corners top-left, top-right, bottom-right,
    // bottom-left (already transformed to pixels) and the texture sub-rectangle.
    void DrawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, Rect uv, Color tint);
    // Clip rectangles in output pixels; nested clips intersect.
    virtual void PushClip(Rect pixels) = 0;
    virtual void PopClip() = 0;
    // Reads the current frame back (for screenshots); false when unsupported.
    virtual bool ReadPixels(PixelImage& out) = 0;
};

}  // namespace pellino::engine
