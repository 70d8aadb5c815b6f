#pragma once
// Image: draws a sprite (or a flat colour when it has none) in the node's
// rectangle, tinted by its colour and the group alpha.
//
//   Simple  - the sprite stretched over the rectangle (or fitted inside it,
//             keeping the sprite's aspect, with PreserveAspect).
//   Sliced  - nine-slice: the sprite's borders keep their size, the middle
//             stretches (panels, buttons).
//   Filled  - only a part is drawn: FillAmount 0..1 of the rectangle from the
//             fill origin, horizontally, vertically, or as a pie sweep
//             (Radial360; the turn timer ring and progress bars).
//
// Layout properties (see assets/screens/README.md): "sprite", "color",
// "preserveAspect", "imageType", "fillMethod", "fillOrigin", "fillAmount",
// "fillClockwise", "raycastTarget", "nativeSize".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Node.h"

namespace pellino::engine {

class Sprite;
class Renderer;

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where the filled part starts. Horizontal: Left or Right; Vertical: Bottom
// or Top; Radial360: the sweep starts at Bottom, Right, Top or Left.
enum class FillOrigin { Left, Right, Bottom, Top };

class Image : public Node {
public:
    explicit Image(std::string name = {});
    ~Image() override;
    std::string_view TypeName() const override { return "Image"; }

    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // Looks the sprite up in Resources; on a missing path the image keeps no
    // sprite, draws the missing-sprite placeholder and returns false. An empty path clears the
    // sprite (the image then draws a flat rectangle in its colour).
    bool SetSprite(std::string_view path);

    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }

    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }

    ImageType Type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }

    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    FillOrigin GetFillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(FillOrigin o) { fillOrigin_ = o; }
    // Clamped to 0..1.
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    // Radial sweep direction (clockwise on screen by default).
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool cw) { fillClockwise_ = cw; }

    // Sets the rectangle to the sprite's natural size.
    void SetNativeSize();

    // Image nodes are raycast targets by default (like any visible picture);
    // decorative images turn it off in the layout.

    void Draw(Renderer& renderer, const Transform2D& world, float alpha) const override;

    // The triangles Draw would emit for a rectangle (in local units, before
    // the transform): used by Draw and by tests of the fill geometry.
    struct Geometry {
        std::vector<Vec2> positions;  // local units
        std::vector<Vec2> uvs;        // 0..1 in the sprite
        std::vector<int> indices;
    };
    Geometry BuildGeometry() const;

    // Reads the properties listed above from a layout node.
    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;
    void CopyImageStateTo(Image& target) const;

private:
    // A sliced picture drawn with its slice edges on whole pixels (and whole texels);
    // false when the transform turns it by other than a half turn.
    bool DrawSlicedOnPixelGrid(Renderer& renderer, const Transform2D& world, Color tint) const;

    std::shared_ptr<Sprite> sprite_;
    bool spriteMissing_ = false;
    Color color_ = Color::White();
    bool preserveAspect_ = false;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    FillOrigin fillOrigin_ = FillOrigin::Left;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
};

}  // namespace pellino::engine
