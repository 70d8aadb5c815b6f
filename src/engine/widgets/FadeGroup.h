#pragma once
// FadeGroup: the opacity and input switches of a whole subtree (dialogs,
// toasts, panels that fade in and out).
//
// Alpha is the node's group alpha (Node::SetAlpha), so it multiplies into
// everything below. Interactable off makes every widget below refuse input
// (they still block the pointer); BlocksRaycasts off lets the pointer pass
// through the subtree to whatever lies behind it. Input routing asks
// AllowsInteraction / BlocksRaycasts for the node under the pointer.
//
// Layout properties: "alpha", "interactable", "blocksRaycasts",
// "ignoreParentGroups".
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {

class FadeGroup : public Node {
public:
    explicit FadeGroup(std::string name = {});
    std::string_view TypeName() const override { return "FadeGroup"; }

    bool GroupInteractable() const { return groupInteractable_; }
    void SetGroupInteractable(bool on) { groupInteractable_ = on; }
    bool GroupBlocksRaycasts() const { return blocksRaycasts_; }
    void SetGroupBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
    // Stops the walk up: groups above this one do not apply to its subtree.
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool on) { ignoreParentGroups_ = on; }

    // False when a fade group on the node or above it switches input off.
    static bool AllowsInteraction(const Node& node);
    // False when a fade group on the node or above it lets the pointer through.
    static bool BlocksRaycasts(const Node& node);

    // Presses that reach this node go on to the widget around it.
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    bool groupInteractable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace pellino::engine
