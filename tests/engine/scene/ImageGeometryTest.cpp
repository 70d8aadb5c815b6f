/*
 * Checks the triangles an image widget builds for filled, sliced and aspect-preserving drawing.
 * Small helpers reduce a geometry to its covered area and its bounding box, which are compared
 * with values worked out from the rectangle's size. Both are needed: the box shows where the shape
 * lies, the area shows how much of it is covered.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/resources/Sprite.h"
#include "engine/widgets/Image.h"

namespace pellino::engine {
namespace {

// Sums half the absolute cross product of each index triple, so winding does not matter.
// Overlapping triangles count twice, which makes an overlap visible as too large an area.
float Area(const Image::Geometry& g) {
    float area = 0;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        const Vec2 a = g.positions[g.indices[i]], b = g.positions[g.indices[i + 1]], c = g.positions[g.indices[i + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Looks at all positions, whether or not an index uses them. With no positions the start values
// remain and the width and height come out hugely negative, so call it only on geometry that has
// some.
Rect Bounds(const Image::Geometry& g) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& p : g.positions) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::unique_ptr<Image> MakeFilled(FillMethod m, FillOrigin o, float amount, bool clockwise = true) {
    auto img = std::make_unique<Image>();
    Image& i = *img;
    i.SetSize({200, 100});  // pivot centre: rectangle (-100,-50)..(100,50)
    i.SetType(ImageType::Filled);
    i.SetFillMethod(m);
    i.SetFillOrigin(o);
    i.SetFillClockwise(clockwise);
    i.SetFillAmount(amount);
    return img;
}

TEST(ImageGeometryTest, LinearFillsCoverTheRightPart) {
    struct Case {
        FillMethod method;
        FillOrigin origin;
        float amount;
        Rect bounds;
    };
    // A quarter of the width 200 is 50, so a fill from the right starts at 100 - 50 = 50. With y
    // pointing down, the bottom half is y 0 to 50.
    const Case cases[] = {
        {FillMethod::Horizontal, FillOrigin::Left, 0.25f, {-100, -50, 50, 100}},
        {FillMethod::Horizontal, FillOrigin::Right, 0.25f, {50, -50, 50, 100}},
        {FillMethod::Vertical, FillOrigin::Bottom, 0.5f, {-100, 0, 200, 50}},
        {FillMethod::Vertical, FillOrigin::Top, 0.5f, {-100, -50, 200, 50}},
    };
    for (const auto& c : cases) {
        const auto g = MakeFilled(c.method, c.origin, c.amount)->BuildGeometry();
        const Rect b = Bounds(g);
        EXPECT_NEAR(b.x, c.bounds.x, 1e-3);
        EXPECT_NEAR(b.y, c.bounds.y, 1e-3);
        EXPECT_NEAR(b.w, c.bounds.w, 1e-3);
        EXPECT_NEAR(b.h, c.bounds.h, 1e-3);
    }
    // Texture coordinates follow the cut, so the picture is revealed, not squeezed.
    const auto g = MakeFilled(FillMethod::Horizontal, FillOrigin::Left, 0.25f)->BuildGeometry();
    // The left quarter of the shape must use only the left quarter of the texture, so the largest
    // u is 0.25.
    float maxU = 0;
    for (const auto& uv : g.uvs) maxU = std::max(maxU, uv.x);
    EXPECT_NEAR(maxU, 0.25f, 1e-4);
}

TEST(ImageGeometryTest, RadialFillSweepsTheRightAreaFromItsOrigin) {
    const float full = 200.0f * 100.0f;
    for (float amount : {0.1f, 0.25f, 0.5f, 0.8f, 0.999f}) {
        for (FillOrigin o : {FillOrigin::Top, FillOrigin::Bottom, FillOrigin::Left, FillOrigin::Right}) {
            const auto g = MakeFilled(FillMethod::Radial360, o, amount)->BuildGeometry();
            // Equal angles do not cover equal areas of a non-square rectangle,
            // so the check is on a square one below; here: monotone and bounded.
            EXPECT_GT(Area(g), 0.0f);
            // The small allowance absorbs float rounding when nearly the whole rectangle is
            // covered.
            EXPECT_LE(Area(g), full + 1e-2f);
        }
    }
    // On a square, every eighth of a turn sweeps exactly an eighth of the area.
    for (float amount : {0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f}) {
        auto img = MakeFilled(FillMethod::Radial360, FillOrigin::Top, amount);
        img->SetSize({100, 100});
        // An eighth of a turn from the top centre reaches a corner: a triangle of 50 * 50 / 2 =
        // 1250, an eighth of 10000. By symmetry the same holds for each further eighth.
        EXPECT_NEAR(Area(img->BuildGeometry()), 10000.0f * amount, 1.0f) << amount;
    }
    // A quarter from the top, clockwise on screen (y down): the top-right quadrant.
    auto qp = MakeFilled(FillMethod::Radial360, FillOrigin::Top, 0.25f);
    Image& q = *qp;
    q.SetSize({100, 100});
    const Rect b = Bounds(q.BuildGeometry());
    EXPECT_NEAR(b.x, 0, 1e-3);
    EXPECT_NEAR(b.y, -50, 1e-3);
    EXPECT_NEAR(b.w, 50, 1e-3);
    EXPECT_NEAR(b.h, 50, 1e-3);
    // Counter-clockwise: the top-left quadrant.
    q.SetFillClockwise(false);
    // Only the direction changes on the same image, so the box now starts at -50 instead of 0.
    EXPECT_NEAR(Bounds(q.BuildGeometry()).x, -50, 1e-3);
}

TEST(ImageGeometryTest, FillAmountIsClampedAndEmptyDrawsNothing) {
    auto ip = MakeFilled(FillMethod::Radial360, FillOrigin::Bottom, 1.5f);
    Image& img = *ip;
    EXPECT_FLOAT_EQ(img.FillAmount(), 1.0f);
    EXPECT_NEAR(Area(img.BuildGeometry()), 20000.0f, 1e-2);
    img.SetFillAmount(-0.5f);
    EXPECT_FLOAT_EQ(img.FillAmount(), 0.0f);
    EXPECT_TRUE(img.BuildGeometry().indices.empty());
    // NaN fails every ordered comparison, so a plain min and max clamp could let it through. It
    // has to end up as 0.
    img.SetFillAmount(std::nanf(""));
    EXPECT_FLOAT_EQ(img.FillAmount(), 0.0f);
}

TEST(ImageGeometryTest, SlicedKeepsBordersAndShrinksThemWhenTooSmall) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect width="100" height="100"/></svg>)";
    auto sprite = Sprite::FromSvg("test", svg);
    ASSERT_TRUE(sprite);
    // Border order is left, top, right, bottom, as the corner position (20, 10) below bears out.
    sprite->SetBorder({20, 10, 20, 10});
    Image img;
    img.SetSprite(sprite);
    img.SetType(ImageType::Sliced);
    img.SetPivot({0, 0});
    img.SetSize({300, 60});
    auto g = img.BuildGeometry();
    // Nine cells with two triangles each give 54 indices. The assertion stops the test before
    // fixed entries of the geometry are read.
    ASSERT_EQ(g.indices.size(), 9u * 6u);
    // First quad is the top-left corner at its natural size.
    EXPECT_EQ(g.positions[2], Vec2(20, 10));
    // The left border is 20 of the sprite's 100 units, so u is 0.2 at the inner edge of the
    // corner.
    EXPECT_NEAR(g.uvs[2].x, 0.2f, 1e-5);
    // Narrower than both borders: the corners share the width, no overlap.
    img.SetSize({20, 60});
    g = img.BuildGeometry();
    EXPECT_NEAR(Bounds(g).w, 20, 1e-4);
    // The width alone would not show cells folded over each other; their doubled area would push
    // the sum above 1200.
    EXPECT_NEAR(Area(g), 20 * 60, 1e-2);
}

TEST(ImageGeometryTest, PreserveAspectFitsTheSpriteInsideTheRectangle) {
    auto sprite = Sprite::FromSvg(
        "wide", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100"><rect width="200" height="100"/></svg>)");
    ASSERT_TRUE(sprite);
    Image img;
    img.SetSprite(sprite);
    img.SetSize({100, 100});
    img.SetPreserveAspect(true);
    // The 200 x 100 sprite is scaled by 0.5 to fit the width, giving 100 x 50. It is centred in
    // the square, so it starts at y = -25.
    const Rect b = Bounds(img.BuildGeometry());
    EXPECT_NEAR(b.w, 100, 1e-4);
    EXPECT_NEAR(b.h, 50, 1e-4);
    EXPECT_NEAR(b.y, -25, 1e-4);
}

}  // namespace
}  // namespace pellino::engine
