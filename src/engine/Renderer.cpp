/*
 * Draws a quad as two triangles that share the diagonal from corner 0 to corner 2, passing four
 * vertices and six indices to the backend's DrawTriangles.
 */
#include "engine/Renderer.h"

namespace pellino::engine {

void Renderer::DrawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, Rect uv, Color tint) {
    const std::array<Vertex, 4> v{{
        {corners[0], tint, {uv.x, uv.y}},
        {corners[1], tint, {uv.x + uv.w, uv.y}},
        {corners[2], tint, {uv.x + uv.w, uv.y + uv.h}},
        {corners[3], tint, {uv.x, uv.y + uv.h}},
    }};
    static constexpr std::array<int, 6> kIndices{0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, v, kIndices);
}

}  // namespace pellino::engine
