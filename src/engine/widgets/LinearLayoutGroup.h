#pragma once
// LinearLayoutGroup: children in one row (HorizontalLayoutGroup) or one
// column (VerticalLayoutGroup), Spacing apart (negative spacing overlaps).
//
// Along each axis the group may control the children's size: with control
// and force-expand the children share the inner length equally (main axis)
// or fill it (cross axis); with control alone they get their preferred size
// (a text: its laid-out size; other nodes keep theirs); with force-expand
// alone each child gets an equal slot and is aligned inside it; otherwise
// children keep their sizes and the row as a whole is aligned by
// ChildAlignment.
//
// Layout properties: "spacing", "childControlWidth", "childControlHeight",
// "childForceExpandWidth", "childForceExpandHeight", "reverseArrangement",
// plus LayoutGroup's.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/widgets/LayoutGroup.h"

namespace pellino::engine {

class LinearLayoutGroup : public LayoutGroup {
public:
    LinearLayoutGroup(std::string name, bool vertical);

    bool Vertical() const { return vertical_; }
    float Spacing() const { return spacing_; }
    void SetSpacing(float s) { spacing_ = s; MarkLayoutDirty(); }
    bool ChildControlWidth() const { return controlW_; }
    bool ChildControlHeight() const { return controlH_; }
    void SetChildControl(bool width, bool height) { controlW_ = width; controlH_ = height; MarkLayoutDirty(); }
    bool ChildForceExpandWidth() const { return expandW_; }
    bool ChildForceExpandHeight() const { return expandH_; }
    void SetChildForceExpand(bool width, bool height) { expandW_ = width; expandH_ = height; MarkLayoutDirty(); }
    bool ReverseArrangement() const { return reverse_; }
    void SetReverseArrangement(bool on) { reverse_ = on; MarkLayoutDirty(); }

    void ReadProperties(const nlohmann::json& props);

protected:
    Vec2 Arrange(const std::vector<Node*>& children, Rect inner) override;
    void CopyLinearStateTo(LinearLayoutGroup& target) const;

private:
    bool vertical_;
    float spacing_ = 0.0f;
    bool controlW_ = false;
    bool controlH_ = false;
    bool expandW_ = false;
    bool expandH_ = false;
    bool reverse_ = false;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    explicit HorizontalLayoutGroup(std::string name = {}) : LinearLayoutGroup(std::move(name), false) {}
    std::string_view TypeName() const override { return "HorizontalLayoutGroup"; }

protected:
    std::unique_ptr<Node> CloneSelf() const override;
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    explicit VerticalLayoutGroup(std::string name = {}) : LinearLayoutGroup(std::move(name), true) {}
    std::string_view TypeName() const override { return "VerticalLayoutGroup"; }

protected:
    std::unique_ptr<Node> CloneSelf() const override;
};

}  // namespace pellino::engine
