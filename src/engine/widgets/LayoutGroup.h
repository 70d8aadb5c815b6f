#pragma once
// LayoutGroup: places its active children inside its rectangle, inset by the
// padding, and can size itself to what the children need (the content-size
// fitter of scroll contents and dialogs).
//
// The layout runs in the group's Update when something changed (a child
// shown, hidden, added, removed or resized, the group resized, a setting
// changed) and on demand with ApplyLayout. MarkLayoutDirty forces the next
// pass. A disabled group leaves the children where they are (screens switch
// a group off after one pass so that slots keep their places). Children the
// group places lose their anchors: the group drives them.
//
// Layout properties: "padding" ([left, top, right, bottom] or a number),
// "spacing", "childAlignment" (UpperLeft ... LowerRight), "fitWidth",
// "fitHeight", "layoutEnabled".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {

enum class ChildAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

struct Padding {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Padding&) const = default;
};

class LayoutGroup : public Node {
public:
    explicit LayoutGroup(std::string name = {});
    std::string_view TypeName() const override { return "LayoutGroup"; }

    const Padding& GetPadding() const { return padding_; }
    void SetPadding(const Padding& p) { padding_ = p; MarkLayoutDirty(); }
    ChildAlignment Alignment() const { return alignment_; }
    void SetAlignment(ChildAlignment a) { alignment_ = a; MarkLayoutDirty(); }
    // Content-size fitting: the group's own width / height follows the
    // children (plus padding) after each pass.
    bool FitWidth() const { return fitWidth_; }
    bool FitHeight() const { return fitHeight_; }
    void SetFit(bool width, bool height) { fitWidth_ = width; fitHeight_ = height; MarkLayoutDirty(); }
    bool LayoutEnabled() const { return enabled_; }
    void SetLayoutEnabled(bool on) { enabled_ = on; MarkLayoutDirty(); }

    void MarkLayoutDirty() { dirty_ = true; }
    // Lays out now (nested groups among the children first, so a fitted
    // child has its size before it is placed). Does nothing when disabled.
    void ApplyLayout();

    // Presses that reach this node go on to the widget around it.
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void Update(float deltaTime) override;

    // 0, 0.5 or 1 along each axis for the alignment.
    static Vec2 AlignmentFactors(ChildAlignment a);

    void ReadProperties(const nlohmann::json& props);

protected:
    // Places `children` (active, in sibling order) inside `inner` (the
    // group's rectangle minus padding, in the group's local space) and
    // returns the size the content needs (without padding).
    virtual Vec2 Arrange(const std::vector<Node*>& children, Rect inner) = 0;
    // Sets a child's rectangle by its top-left corner in the group's space.
    static void PlaceChild(Node& child, Vec2 topLeft, Vec2 size);
    void CopyLayoutStateTo(LayoutGroup& target) const;

private:
    bool Changed();

    Padding padding_;
    ChildAlignment alignment_ = ChildAlignment::UpperLeft;
    bool fitWidth_ = false;
    bool fitHeight_ = false;
    bool enabled_ = true;
    bool dirty_ = true;
    struct Seen {
        const Node* node;
        bool active;
        Vec2 size;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen_;
    Vec2 seenSize_;
};

}  // namespace pellino::engine
