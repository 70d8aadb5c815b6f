#pragma once
// YourTurnItem: the pulsing your-turn banner. Every show or hide resets the scale to 1
// and stops the pulse; while shown it pulses to 1.12 over 0.5 s and back, forever.
// Use Node::SetActive(bool).
#include <string_view>

#include "engine/Node.h"

namespace pellino::gameui {

class YourTurnItem : public engine::Node {
public:
    explicit YourTurnItem(std::string name = "YourTurnItem");
    std::string_view TypeName() const override { return "YourTurnItem"; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;
};

}  // namespace pellino::gameui
