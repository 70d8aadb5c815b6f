/*
 * Answers two input questions by walking from a node up to the root: may it take input, and does
 * it stop the pointer. Nothing is cached, so a changed switch counts from the next query. Pointer
 * events go to the base node first and are then handed on.
 */
#include "engine/widgets/FadeGroup.h"

#include <nlohmann/json.hpp>

#include "engine/widgets/PointerPassThrough.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

FadeGroup::FadeGroup(std::string name) : Node(std::move(name)) {}

bool FadeGroup::AllowsInteraction(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        if (auto* g = dynamic_cast<const FadeGroup*>(n)) {
            // A group's own switch is tested before ignoreParentGroups_, so a group that is off
            // refuses input even when it cuts itself loose from the groups above.
            if (!g->groupInteractable_) return false;
            if (g->ignoreParentGroups_) return true;
        }
    }
    return true;
}

bool FadeGroup::BlocksRaycasts(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        if (auto* g = dynamic_cast<const FadeGroup*>(n)) {
            if (!g->blocksRaycasts_) return false;
            if (g->ignoreParentGroups_) return true;
        }
    }
    return true;
}

void FadeGroup::ReadProperties(const nlohmann::json& props) {
    if (auto a = props::Float(props, "alpha")) SetAlpha(*a);
    props::Read(props, "interactable", groupInteractable_);
    props::Read(props, "blocksRaycasts", blocksRaycasts_);
    props::Read(props, "ignoreParentGroups", ignoreParentGroups_);
}

// A new field needs a line here, or clones start with its default.
std::unique_ptr<Node> FadeGroup::CloneSelf() const {
    auto copy = std::make_unique<FadeGroup>(Name());
    CopyNodeStateTo(*copy);
    copy->groupInteractable_ = groupInteractable_;
    copy->blocksRaycasts_ = blocksRaycasts_;
    copy->ignoreParentGroups_ = ignoreParentGroups_;
    return copy;
}

void FadeGroup::OnPointerDown(const PointerEvent& e) {
    Node::OnPointerDown(e);
    PassPointerDown(*this, e);
}

void FadeGroup::OnPointerUp(const PointerEvent& e) {
    Node::OnPointerUp(e);
    PassPointerUp(*this, e);
}

void FadeGroup::OnPointerClick(const PointerEvent& e) {
    Node::OnPointerClick(e);
    PassPointerClick(*this, e);
}

}  // namespace pellino::engine
