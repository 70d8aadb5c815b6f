#pragma once
// HandIcon: the hand hint at a human seat's dice. While shown it swings its x to the
// animation point over 0.3 s and back, forever; hiding puts it back at rest.
// Use Node::SetActive(bool) to show or hide it.
#include <string_view>

#include "engine/Math.h"
#include "engine/widgets/Image.h"

namespace pellino::gameui {

class HandIcon : public engine::Image {
public:
    explicit HandIcon(std::string name = "HandIcon");
    std::string_view TypeName() const override { return "HandIcon"; }

    using Node::SetPosition;
    // Left or right hand picture, resting point (moved there at once) and swing point.
    void SetPosition(bool IsLeft, engine::Vec2 handPosition, engine::Vec2 animPosition);

    engine::Vec2 sourcePosition;
    engine::Vec2 animPosition;

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;
};

}  // namespace pellino::gameui
