/*
 * Decides when a group's children must be placed again, and wraps the subclass's Arrange in
 * padding, self-sizing and change tracking. Update compares the children and the group's size with
 * a snapshot from the last pass, and runs ApplyLayout on a difference or when dirty_ is set.
 * ApplyLayout takes a new snapshot at its end, so the sizes it sets itself do not start another
 * pass.
 */
#include "engine/widgets/LayoutGroup.h"

#include <nlohmann/json.hpp>

#include "engine/widgets/PointerPassThrough.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

LayoutGroup::LayoutGroup(std::string name) : Node(std::move(name)) {}

// Relies on the enumerators running row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2
// gives x = 1 and 5 / 3 = 1 gives y = 0.5.
Vec2 LayoutGroup::AlignmentFactors(ChildAlignment a) {
    int i = static_cast<int>(a);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

// A node's position is that of its pivot, so the corner is shifted by the pivot's share of the
// size: left 20, width 100 and pivot 0.5 give x = 70.
void LayoutGroup::PlaceChild(Node& child, Vec2 topLeft, Vec2 size) {
    if (child.HasAnchors()) child.ClearAnchors();
    child.SetSize(size);
    Vec2 pivot = child.Pivot();
    // Scale is left out on purpose: a child pulsing about its pivot (a
    // pressed button) must not move.
    child.SetPosition({topLeft.x + pivot.x * size.x, topLeft.y + pivot.y * size.y});
    // A resized child re-places its own anchored children.
    child.ApplyAnchors();
}

bool LayoutGroup::Changed() {
    std::vector<Seen> now;
    now.reserve(ChildCount());
    // Inactive children are recorded too, so showing or hiding one counts as a change, as does a
    // new order. Positions are not recorded: moving a child by hand starts no pass.
    for (auto& c : Children()) now.push_back({c.get(), c->ActiveSelf(), c->Size()});
    bool changed = dirty_ || now != seen_ || Size() != seenSize_;
    return changed;
}

void LayoutGroup::ApplyLayout() {
    // Returns before dirty_ is cleared, so a request made while the group is disabled stays
    // pending.
    if (!enabled_) return;
    std::vector<Node*> kids;
    for (auto& c : Children()) {
        if (!c->ActiveSelf() || c->IsDestroyed()) continue;
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get())) g->ApplyLayout();
        kids.push_back(c.get());
    }
    Rect r = LocalRect();
    Rect inner{r.x + padding_.left, r.y + padding_.top, r.w - padding_.left - padding_.right,
               r.h - padding_.top - padding_.bottom};
    Vec2 content = Arrange(kids, inner);
    if (fitWidth_ || fitHeight_) {
        Vec2 size = Size();
        if (fitWidth_) size.x = content.x + padding_.left + padding_.right;
        if (fitHeight_) size.y = content.y + padding_.top + padding_.bottom;
        // Content 80 wide with 10 of padding on each side makes the group 100 wide. There is one
        // repeat at most, and the size it returns is not used.
        if (size != Size()) {
            // Arrange again inside the fitted rectangle (alignment offsets
            // depend on it); the pivot stays where it was.
            SetSize(size);
            r = LocalRect();
            inner = {r.x + padding_.left, r.y + padding_.top, r.w - padding_.left - padding_.right,
                     r.h - padding_.top - padding_.bottom};
            Arrange(kids, inner);
        }
    }
    dirty_ = false;
    seen_.clear();
    for (auto& c : Children()) seen_.push_back({c.get(), c->ActiveSelf(), c->Size()});
    seenSize_ = Size();
}

void LayoutGroup::Update(float deltaTime) {
    Node::Update(deltaTime);
    if (enabled_ && Changed()) ApplyLayout();
}

void LayoutGroup::ReadProperties(const nlohmann::json& props) {
    if (auto* p = props::Member(props, "padding")) {
        if (p->is_number()) {
            float v = p->get<float>();
            padding_ = {v, v, v, v};
        } else if (p->is_array() && p->size() == 4) {
            // An array must have exactly four entries; any other shape keeps the current padding.
            padding_ = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>(), (*p)[3].get<float>()};
        }
    }
    if (auto a = props::Choice(props, "childAlignment",
                               {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"}))
        alignment_ = static_cast<ChildAlignment>(*a);
    props::Read(props, "fitWidth", fitWidth_);
    props::Read(props, "fitHeight", fitHeight_);
    props::Read(props, "layoutEnabled", enabled_);
    dirty_ = true;
}

void LayoutGroup::CopyLayoutStateTo(LayoutGroup& target) const {
    CopyNodeStateTo(target);
    target.padding_ = padding_;
    target.alignment_ = alignment_;
    target.fitWidth_ = fitWidth_;
    target.fitHeight_ = fitHeight_;
    target.enabled_ = enabled_;
    // Makes the copy lay itself out on its first enabled Update. The snapshot is not copied, since
    // it points to this group's children.
    target.dirty_ = true;
}

void LayoutGroup::OnPointerDown(const PointerEvent& e) {
    Node::OnPointerDown(e);
    PassPointerDown(*this, e);
}

void LayoutGroup::OnPointerUp(const PointerEvent& e) {
    Node::OnPointerUp(e);
    PassPointerUp(*this, e);
}

void LayoutGroup::OnPointerClick(const PointerEvent& e) {
    Node::OnPointerClick(e);
    PassPointerClick(*this, e);
}

}  // namespace pellino::engine
