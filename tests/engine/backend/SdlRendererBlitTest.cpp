// Upright one-colour quads are drawn as rectangle copies (with tinted copies
// of the texture) instead of triangles; these check that the shortcut gives
// the pixels the triangle path gives, and leaves no state behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine/backend/headless/HeadlessBackend.h"

namespace pellino::engine {
namespace {

PixelImage Gradient(int w, int h, bool opaque) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(40 + x * 200 / w);
            p[1] = static_cast<uint8_t>(220 - y * 180 / h);
            // Smooth, like drawn art: the two paths may sample a fraction
            // of a texel apart.
            p[2] = static_cast<uint8_t>(90 + (x + y) * 150 / (w + h));
            p[3] = opaque ? 255 : static_cast<uint8_t>(60 + (x * 3 + y * 2) * 190 / (w * 3 + h * 2));
        }
    return img;
}

std::array<Vertex, 4> Quad(float x, float y, float w, float h, Rect uv, Color c) {
    return {Vertex{{x, y}, c, {uv.x, uv.y}}, Vertex{{x + w, y}, c, {uv.x + uv.w, uv.y}},
            Vertex{{x + w, y + h}, c, {uv.x + uv.w, uv.y + uv.h}}, Vertex{{x, y + h}, c, {uv.x, uv.y + uv.h}}};
}

class BlitTest : public ::testing::Test {
protected:
    void SetUp() override {
        BackendOptions options;
        options.width = 64;
        options.height = 48;
        options.assetDir = PELLINO_TEST_ASSET_DIR;
        backend = CreateHeadlessBackend(options);
        ASSERT_NE(backend, nullptr);
    }
    Renderer& R() { return backend->GetRenderer(); }
    PixelImage Frame() {
        PixelImage img;
        EXPECT_TRUE(R().ReadPixels(img));
        return img;
    }
    // The same quad as two triangles in an order the shortcut does not take.
    void DrawAsTriangles(const Texture* tex, const std::array<Vertex, 4>& q) {
        static constexpr int kOther[6] = {1, 2, 3, 1, 3, 0};
        R().DrawTriangles(tex, q, kOther);
    }
    void DrawAsQuad(const Texture* tex, const std::array<Vertex, 4>& q) {
        static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
        R().DrawTriangles(tex, q, kQuad);
    }
    std::unique_ptr<HeadlessBackend> backend;
};

// Largest channel difference and the count of pixels that differ by more than 12.
std::pair<int, int> Compare(const PixelImage& a, const PixelImage& b) {
    int worst = 0, many = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int{a.rgba[i + k]} - int{b.rgba[i + k]}));
        worst = std::max(worst, d);
        if (d > 12) ++many;
    }
    return {worst, many};
}

TEST_F(BlitTest, UprightQuadsMatchTheTrianglePath) {
    struct Case {
        const char* what;
        bool opaque;
        Rect uv;
        Color tint;
        float x, y;
    };
    const Case cases[] = {
        {"opaque, white", true, {0, 0, 1, 1}, Color(1, 1, 1, 1), 8, 6},
        {"opaque, tinted", true, {0, 0, 1, 1}, Color(0.8f, 0.3f, 0.1f, 1), 8, 6},
        {"opaque, faded", true, {0, 0, 1, 1}, Color(1, 1, 1, 0.5f), 8, 6},
        {"transparent, tinted and faded", false, {0, 0, 1, 1}, Color(0.2f, 0.6f, 0.9f, 0.7f), 8, 6},
        {"texture part", false, {0.25f, 0.5f, 0.5f, 0.5f}, Color(1, 1, 1, 1), 8, 6},
    };
    auto tex = R().CreateTexture(Gradient(32, 24, true));
    auto clear = R().CreateTexture(Gradient(32, 24, false));
    ASSERT_TRUE(tex && clear);
    for (const Case& c : cases) {
        const Texture* t = c.opaque ? tex.get() : clear.get();
        const float w = 32 * c.uv.w, h = 24 * c.uv.h;
        const auto q = Quad(c.x, c.y, w, h, c.uv, c.tint);
        R().Clear(Color(0.1f, 0.2f, 0.3f, 1));
        DrawAsTriangles(t, q);
        const PixelImage want = Frame();
        R().Clear(Color(0.1f, 0.2f, 0.3f, 1));
        DrawAsQuad(t, q);
        const PixelImage got = Frame();
        const auto [worst, many] = Compare(want, got);
        EXPECT_LE(worst, 12) << c.what;
        EXPECT_EQ(many, 0) << c.what;
    }
}

TEST_F(BlitTest, TintsDoNotLeakBetweenDrawsAndClipsStillHold) {
    // One texture under three tints in one frame, a clip set before the first
    // tinted copy is made: each draw keeps its own colour, the untinted draw
    // stays untinted, nothing lands outside the clip.
    PixelImage white;
    white.width = 4;
    white.height = 4;
    white.rgba.assign(4 * 4 * 4, 255);
    auto tex = R().CreateTexture(white);
    ASSERT_TRUE(tex);
    R().Clear(Color(0, 0, 0, 1));
    R().PushClip(Rect{0, 0, 40, 48});
    DrawAsQuad(tex.get(), Quad(0, 0, 4, 4, {0, 0, 1, 1}, Color(1, 0, 0, 1)));
    DrawAsQuad(tex.get(), Quad(10, 0, 4, 4, {0, 0, 1, 1}, Color(0, 1, 0, 1)));
    DrawAsQuad(tex.get(), Quad(20, 0, 4, 4, {0, 0, 1, 1}, Color(1, 1, 1, 1)));
    DrawAsQuad(tex.get(), Quad(30, 0, 4, 4, {0, 0, 1, 1}, Color(1, 0, 0, 1)));
    DrawAsQuad(tex.get(), Quad(38, 10, 4, 4, {0, 0, 1, 1}, Color(0, 0, 1, 1)));
    R().PopClip();
    const PixelImage img = Frame();
    auto at = [&](int x, int y) {
        const uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(1, 1), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(11, 1), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(at(21, 1), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(at(31, 1), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(39, 11), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(40, 11), (std::array<int, 3>{0, 0, 0})) << "outside the clip";
    EXPECT_EQ(at(41, 11), (std::array<int, 3>{0, 0, 0})) << "outside the clip";
}

}  // namespace
}  // namespace pellino::engine
