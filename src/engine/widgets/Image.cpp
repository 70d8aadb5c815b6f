/*
 * Turns a rectangle, a sprite and a fill setting into textured triangles. BuildGeometry works in
 * local units and knows nothing of the screen; Draw picks a texture sized for the current scale,
 * transforms the vertices and submits them. Sliced sprites with borders first try a separate path
 * that snaps to whole pixels, and use the general geometry only when the transform rules that out.
 * A sprite that failed to load is tracked apart from having no sprite, since the first draws a
 * placeholder and the second a flat colour.
 */
#include "engine/widgets/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Sprite.h"
#include "engine/scene/LayoutJson.h"

namespace pellino::engine {

namespace {
// Corners run from the upper left through upper right and lower right to lower left. Indices start
// at the current vertex count, so several quads can share one geometry.
void AddQuad(Image::Geometry& g, Rect r, Rect uv) {
    const int base = static_cast<int>(g.positions.size());
    g.positions.insert(g.positions.end(), {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}});
    g.uvs.insert(g.uvs.end(), {{uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}});
    g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Length of a transformed unit axis: the scale along that axis, whatever the rotation.
float ColumnLength(float x, float y) { return std::sqrt(x * x + y * y); }

// An absent key or an unknown name returns false and leaves the current value as it was.
template <class E>
bool ReadEnum(const nlohmann::json& j, std::string_view key, E& out, std::initializer_list<std::pair<const char*, E>> names) {
    std::string s;
    if (!layout::Read(j, key, s)) return false;
    for (const auto& [n, v] : names)
        if (s == n) {
            out = v;
            return true;
        }
    return false;
}
}  // namespace

Image::Image(std::string name) : Node(std::move(name)) { SetRaycastTarget(true); }
Image::~Image() = default;

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    // Clears an earlier failed lookup, so passing null here gives the flat colour, not the
    // placeholder.
    spriteMissing_ = false;
}

bool Image::SetSprite(std::string_view path) {
    spriteMissing_ = false;
    if (path.empty()) {
        sprite_.reset();
        return true;
    }
    auto* res = Resources::TryInstance();
    // With no Resources instance the sprite counts as missing too.
    sprite_ = res ? res->GetSprite(path) : nullptr;
    spriteMissing_ = sprite_ == nullptr;
    return !spriteMissing_;
}

// NaN is replaced first, because std::clamp would let it through: its comparisons are all false.
void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 1.0f); }

void Image::SetNativeSize() {
    if (sprite_) SetSize(sprite_->NaturalSize());
}

Image::Geometry Image::BuildGeometry() const {
    Geometry g;
    Rect r = LocalRect();
    // Empty geometry tells Draw to stop, and the divisions by width and height below rely on both
    // being positive.
    if (r.w <= 0 || r.h <= 0) return g;

    if (preserveAspect_ && sprite_ && type_ != ImageType::Sliced) {
        const Vec2 n = sprite_->NaturalSize();
        // The tighter axis decides: a 50x50 sprite in a 200x100 rectangle gets min(4, 2) = 2, so
        // it is 100x100 with 50 free on the left and right.
        const float k = std::min(r.w / n.x, r.h / n.y);
        const float w = n.x * k, h = n.y * k;
        r = {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }

    if (type_ == ImageType::Sliced && sprite_ && sprite_->Border().Any()) {
        const SliceBorder b = sprite_->Border();
        const Vec2 n = sprite_->NaturalSize();
        // Borders keep their size; when the rectangle is smaller than both
        // borders together they shrink in proportion instead of overlapping.
        float kx = 1.0f, ky = 1.0f;
        // Two borders of 30 in a width of 40 scale by 40 / 60 to 20 each. The middle column is
        // then empty and is skipped below.
        if (b.left + b.right > r.w) kx = r.w / (b.left + b.right);
        if (b.top + b.bottom > r.h) ky = r.h / (b.top + b.bottom);
        const float xs[4] = {r.x, r.x + b.left * kx, r.x + r.w - b.right * kx, r.x + r.w};
        const float ys[4] = {r.y, r.y + b.top * ky, r.y + r.h - b.bottom * ky, r.y + r.h};
        // Texture coordinates use the unshrunk borders, so a squeezed border still shows its whole
        // part of the picture.
        const float us[4] = {0, b.left / n.x, 1 - b.right / n.x, 1};
        const float vs[4] = {0, b.top / n.y, 1 - b.bottom / n.y, 1};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const Rect q{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                if (q.w <= 0 || q.h <= 0) continue;
                AddQuad(g, q, {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]});
            }
        return g;
    }

    // A full fill is the same single quad as Simple, and so is Sliced without borders.
    if (type_ != ImageType::Filled || fillAmount_ >= 1.0f) {
        AddQuad(g, r, {0, 0, 1, 1});
        return g;
    }
    if (fillAmount_ <= 0.0f) return g;

    const float f = fillAmount_;
    if (fillMethod_ == FillMethod::Horizontal) {
        // Position and texture coordinates are cut together, so the picture is cropped, not
        // squeezed. With f = 0.25 and width 200, the quad starts at 150, is 50 wide and samples
        // from u = 0.75. Origins other than Right fill from the left.
        if (fillOrigin_ == FillOrigin::Right)
            AddQuad(g, {r.x + r.w * (1 - f), r.y, r.w * f, r.h}, {1 - f, 0, f, 1});
        else
            AddQuad(g, {r.x, r.y, r.w * f, r.h}, {0, 0, f, 1});
        return g;
    }
    if (fillMethod_ == FillMethod::Vertical) {
        // Origins other than Top fill from the bottom.
        if (fillOrigin_ == FillOrigin::Top)
            AddQuad(g, {r.x, r.y, r.w, r.h * f}, {0, 0, 1, f});
        else
            AddQuad(g, {r.x, r.y + r.h * (1 - f), r.w, r.h * f}, {0, 1 - f, 1, f});
        return g;
    }

    // Radial360: a fan from the centre over the part of the rectangle swept
    // from the origin direction. Angles grow clockwise on screen (y down).
    const Vec2 c = r.Center();
    const float hw = r.w * 0.5f, hh = r.h * 0.5f;
    float start = 90.0f;  // Bottom
    if (fillOrigin_ == FillOrigin::Right) start = 0.0f;
    if (fillOrigin_ == FillOrigin::Top) start = 270.0f;
    if (fillOrigin_ == FillOrigin::Left) start = 180.0f;
    const float dir = fillClockwise_ ? 1.0f : -1.0f;
    const float sweep = 360.0f * f;
    constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
    // Casts a ray from the centre and stops at the nearer of the vertical and horizontal sides. A
    // direction component near zero is skipped, as that side is never reached and the division
    // would blow up.
    auto boundary = [&](float deg) {
        const float dx = std::cos(deg * kDeg), dy = std::sin(deg * kDeg);
        float t = 1e30f;
        if (std::fabs(dx) > 1e-6f) t = std::min(t, hw / std::fabs(dx));
        if (std::fabs(dy) > 1e-6f) t = std::min(t, hh / std::fabs(dy));
        return Vec2{c.x + dx * t, c.y + dy * t};
    };
    std::vector<float> rel{0.0f};
    const float corners[4] = {std::atan2(hh, hw) / kDeg, std::atan2(hh, -hw) / kDeg, std::atan2(-hh, -hw) / kDeg,
                              std::atan2(-hh, hw) / kDeg};
    // Each corner inside the sweep needs its own vertex, or a triangle would cut across it. Angles
    // are measured from the start in the sweep direction; adding 720 keeps fmod's input positive.
    // On a square, a clockwise half fill from Top keeps the corners at 45 and 135 and drops those
    // at 225 and 315.
    for (float a : corners) {
        float d = std::fmod((a - start) * dir + 720.0f, 360.0f);
        if (d > 0.0f && d < sweep) rel.push_back(d);
    }
    std::sort(rel.begin(), rel.end());
    // Corners kept are smaller than sweep, so appending the end keeps the order sorted.
    rel.push_back(sweep);
    auto uvOf = [&](Vec2 p) { return Vec2{(p.x - r.x) / r.w, (p.y - r.y) / r.h}; };
    g.positions.push_back(c);
    g.uvs.push_back(uvOf(c));
    for (float d : rel) {
        const Vec2 p = boundary(start + d * dir);
        g.positions.push_back(p);
        g.uvs.push_back(uvOf(p));
    }
    // Vertex 0 is the centre; each pair of neighbouring outline points closes one triangle. The
    // half fill above has 4 outline points and so 3 triangles.
    for (int i = 1; i + 1 < static_cast<int>(g.positions.size()); ++i) g.indices.insert(g.indices.end(), {0, i, i + 1});
    return g;
}

// True means the drawing is settled, even if nothing was visible or no texture came back; false
// sends Draw on to the general path. sprite_ must be set, which Draw checks before calling.
bool Image::DrawSlicedOnPixelGrid(Renderer& renderer, const Transform2D& world, Color tint) const {
    // Only a picture whose edges stay parallel to the screen's (upright, or turned by a
    // half turn, or mirrored) can be laid on the pixel grid; any other turn takes the
    // general path.
    if (std::fabs(world.b) > 1e-6f || std::fabs(world.c) > 1e-6f || std::fabs(world.a) < 1e-6f ||
        std::fabs(world.d) < 1e-6f)
        return false;
    const float dirX = world.a > 0 ? 1.0f : -1.0f, dirY = world.d > 0 ? 1.0f : -1.0f;
    const float scaleX = std::fabs(world.a), scaleY = std::fabs(world.d);
    const Rect r = LocalRect();
    const Vec2 p0 = world.Apply({r.x, r.y}), p1 = world.Apply({r.x + r.w, r.y + r.h});
    // Under mirroring x0 lies right of x3, or y0 below y3, so sizes are taken as absolute values
    // and dirX and dirY carry the direction.
    const float x0 = std::round(p0.x), x3 = std::round(p1.x), y0 = std::round(p0.y), y3 = std::round(p1.y);
    const float w = std::fabs(x3 - x0), h = std::fabs(y3 - y0);
    if (w < 1.0f || h < 1.0f) return true;  // less than a pixel: nothing to see

    const SliceBorder b = sprite_->Border();
    const Vec2 n = sprite_->NaturalSize();
    // One factor for both axes keeps the requested size in the sprite's proportions; the larger
    // one avoids too few texels on either axis.
    const float k = std::max(scaleX, scaleY);
    const auto texture = sprite_->TextureFor(renderer, n.x * k, n.y * k);
    if (!texture) return true;
    const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());

    // Border widths in whole texels of the picture as rasterised, and in whole pixels on
    // screen; slice edges then fall on pixel edges, so neighbouring pieces neither leave a
    // gap nor cover a pixel twice (which doubles the alpha of soft edges into a seam).
    const float tl = std::round(b.left * tw / n.x), tr = std::round(b.right * tw / n.x);
    const float tt = std::round(b.top * th / n.y), tb = std::round(b.bottom * th / n.y);
    float pl = std::round(b.left * scaleX), pr = std::round(b.right * scaleX);
    float pt = std::round(b.top * scaleY), pb = std::round(b.bottom * scaleY);
    if (pl + pr > w) {
        // Smaller than both borders: they shrink in proportion instead of overlapping.
        pl = std::round(w * pl / (pl + pr));
        // The remainder, not a second rounding, so both borders add up to w exactly: w = 5 with
        // borders of 4 and 4 gives 3 and 2.
        pr = w - pl;
    }
    if (pt + pb > h) {
        pt = std::round(h * pt / (pt + pb));
        pb = h - pt;
    }
    // Slice edges in pixels, in the picture's own left-to-right and top-to-bottom order.
    const float xs[4] = {x0, x0 + dirX * pl, x3 - dirX * pr, x3};
    const float ys[4] = {y0, y0 + dirY * pt, y3 - dirY * pb, y3};
    const float us[4] = {0, tl / tw, 1 - tr / tw, 1};
    const float vs[4] = {0, tt / th, 1 - tb / th, 1};
    std::vector<Vertex> verts;
    std::vector<int> indices;
    // Room for nine quads of 4 vertices and 6 indices.
    verts.reserve(36);
    indices.reserve(54);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Multiplying by the direction makes mirrored slices count as positive, so only empty
            // ones are skipped.
            if ((xs[col + 1] - xs[col]) * dirX <= 0 || (ys[row + 1] - ys[row]) * dirY <= 0) continue;
            const int base = static_cast<int>(verts.size());
            verts.push_back({{xs[col], ys[row]}, tint, {us[col], vs[row]}});
            verts.push_back({{xs[col + 1], ys[row]}, tint, {us[col + 1], vs[row]}});
            verts.push_back({{xs[col + 1], ys[row + 1]}, tint, {us[col + 1], vs[row + 1]}});
            verts.push_back({{xs[col], ys[row + 1]}, tint, {us[col], vs[row + 1]}});
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    if (!indices.empty()) renderer.DrawTriangles(texture.get(), verts, indices);
    return true;
}

void Image::Draw(Renderer& renderer, const Transform2D& world, float alpha) const {
    const Color tint{color_.r, color_.g, color_.b, color_.a * alpha};
    if (tint.a <= 0.0f) return;
    // Built before any texture is requested, so an empty fill costs no texture lookup.
    const Geometry g = BuildGeometry();
    if (g.indices.empty()) return;

    std::shared_ptr<Texture> texture;
    if (spriteMissing_) {
        // A sprite that was asked for but is missing: the placeholder keeps the thing on screen
        // (the miss is logged once by Resources).
        const Rect r = LocalRect();
        texture = Sprite::Placeholder()->TextureFor(renderer, r.w * ColumnLength(world.a, world.b),
                                                    r.h * ColumnLength(world.c, world.d));
        if (!texture) return;
    } else if (sprite_) {
        const float sx = ColumnLength(world.a, world.b), sy = ColumnLength(world.c, world.d);
        const Rect r = LocalRect();
        // Tried first; rotated or skewed pictures fall through to the branch below.
        if (type_ == ImageType::Sliced && sprite_->Border().Any() && DrawSlicedOnPixelGrid(renderer, world, tint)) return;
        if (type_ == ImageType::Sliced && sprite_->Border().Any()) {
            // Borders are drawn at natural size times the pixel scale, so the
            // texture is the natural size at that scale.
            const Vec2 n = sprite_->NaturalSize();
            const float k = std::max(sx, sy);
            texture = sprite_->TextureFor(renderer, n.x * k, n.y * k);
        } else if (preserveAspect_) {
            const Vec2 n = sprite_->NaturalSize();
            // Same fit as in BuildGeometry, so the texture matches the fitted rectangle, not the
            // whole one.
            const float k = std::min(r.w / n.x, r.h / n.y);
            texture = sprite_->TextureFor(renderer, n.x * k * sx, n.y * k * sy);
        } else {
            texture = sprite_->TextureFor(renderer, r.w * sx, r.h * sy);
        }
        // Applies only when a sprite exists. Without one, texture stays null on purpose and the
        // triangles are drawn in the plain tint.
        if (!texture) return;
    }
    std::vector<Vertex> verts;
    verts.reserve(g.positions.size());
    for (size_t i = 0; i < g.positions.size(); ++i) verts.push_back({world.Apply(g.positions[i]), tint, g.uvs[i]});
    renderer.DrawTriangles(texture.get(), verts, g.indices);
}

// Absent keys keep their current values, so this can be applied over an already configured image.
void Image::ReadProperties(const nlohmann::json& props) {
    if (auto s = layout::String(props, "sprite")) SetSprite(*s);
    layout::Read(props, "color", color_);
    layout::Read(props, "preserveAspect", preserveAspect_);
    ReadEnum(props, "imageType", type_,
             {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
    ReadEnum(props, "fillMethod", fillMethod_,
             {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
              {"Radial360", FillMethod::Radial360}});
    ReadEnum(props, "fillOrigin", fillOrigin_,
             {{"Left", FillOrigin::Left}, {"Right", FillOrigin::Right}, {"Bottom", FillOrigin::Bottom},
              {"Top", FillOrigin::Top}});
    // Goes through the setter so that values from the layout are clamped as well.
    float amount = fillAmount_;
    if (layout::Read(props, "fillAmount", amount)) SetFillAmount(amount);
    layout::Read(props, "fillClockwise", fillClockwise_);
    bool rc = RaycastTarget();
    if (layout::Read(props, "raycastTarget", rc)) SetRaycastTarget(rc);
    bool native = false;
    // Comes after the sprite is read, since the size is taken from it; without a sprite it does
    // nothing.
    if (layout::Read(props, "nativeSize", native) && native) SetNativeSize();
}

std::unique_ptr<Node> Image::CloneSelf() const {
    auto copy = std::make_unique<Image>(Name());
    CopyImageStateTo(*copy);
    return copy;
}

// Kept apart from CloneSelf so derived classes can reuse it for their own clones. The sprite is
// shared, not duplicated. New fields must be added here.
void Image::CopyImageStateTo(Image& target) const {
    CopyNodeStateTo(target);
    target.sprite_ = sprite_;
    target.spriteMissing_ = spriteMissing_;
    target.color_ = color_;
    target.preserveAspect_ = preserveAspect_;
    target.type_ = type_;
    target.fillMethod_ = fillMethod_;
    target.fillOrigin_ = fillOrigin_;
    target.fillAmount_ = fillAmount_;
    target.fillClockwise_ = fillClockwise_;
}

}  // namespace pellino::engine
