#pragma once
// ButtonPopController: put it inside a button; pressing shrinks the button to 0.95 over
// 0.05 s and releasing brings it back to 1 over 0.05 s. Hiding this node switches the
// effect off for that button.
#include <string_view>

#include "engine/Node.h"

namespace pellino::app {

class ButtonPopController : public engine::Node {
public:
    static constexpr float PressedScale = 0.95f;
    static constexpr float Seconds = 0.05f;

    explicit ButtonPopController(std::string name = "ButtonPopController");
    std::string_view TypeName() const override { return "ButtonPopController"; }

    void Update(float deltaTime) override;
    // The pointer events of the button (called by Update when the press state changes).
    void OnPointerDownButton();
    void OnPointerUpButton();

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    bool wasPressed_ = false;
};

}  // namespace pellino::app
