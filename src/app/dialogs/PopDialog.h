#pragma once
// PopDialog: put it inside a dialog; whenever the dialog is shown, the target (its
// parent, or the sibling path given as "target") starts at scale 0.9 and grows to 1
// over 0.35 s with an out-bounce. A target that sizes itself to its content (a layout
// group with fit) has that switched off for 0.3 s so the layout does not fight the pop.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::app {

class PopDialog : public engine::Node {
public:
    static constexpr float FromScale = 0.9f;
    static constexpr float PopSeconds = 0.35f;
    static constexpr float FitterPauseSeconds = 0.3f;

    explicit PopDialog(std::string name = "PopDialog");
    std::string_view TypeName() const override { return "PopDialog"; }

    engine::Node* Target() const;
    void ReadProperties(const nlohmann::json& props);

protected:
    void OnEnable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    std::string target_;  // relative to the parent; empty = the parent itself
};

}  // namespace pellino::app
