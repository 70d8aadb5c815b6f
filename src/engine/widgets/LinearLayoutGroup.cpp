/*
 * Places children one after another along a main axis, x for a row and y for a column, with one
 * routine for both directions. Arrange first works out each child's size and slot, then aligns the
 * whole run and places the children through PlaceChild. The content size it returns is what
 * LayoutGroup uses to fit the group around its children.
 */
#include "engine/widgets/LinearLayoutGroup.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/widgets/Text.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

namespace {

// What a child asks for when the group controls its size: a text its
// laid-out size (wrapped at its current width), anything else its size.
Vec2 PreferredSizeOf(const Node& child) {
    if (auto* t = dynamic_cast<const Text*>(&child)) return t->PreferredSize();
    return child.Size();
}

}  // namespace

LinearLayoutGroup::LinearLayoutGroup(std::string name, bool vertical)
    : LayoutGroup(std::move(name)), vertical_(vertical) {}

Vec2 LinearLayoutGroup::Arrange(const std::vector<Node*>& children, Rect inner) {
    const size_t n = children.size();
    // Leaving early also protects the code below, where n - 1 would wrap around and the share
    // would divide by zero.
    if (n == 0) return {0, 0};
    // Work in (main, cross) coordinates and map back at the end.
    auto mainOf = [this](Vec2 v) { return vertical_ ? v.y : v.x; };
    auto crossOf = [this](Vec2 v) { return vertical_ ? v.x : v.y; };
    const float innerMain = vertical_ ? inner.h : inner.w;
    const float innerCross = vertical_ ? inner.w : inner.h;
    const bool controlMain = vertical_ ? controlH_ : controlW_;
    const bool controlCross = vertical_ ? controlW_ : controlH_;
    const bool expandMain = vertical_ ? expandH_ : expandW_;
    const bool expandCross = vertical_ ? expandW_ : expandH_;
    const Vec2 f = AlignmentFactors(Alignment());
    const float alignMain = vertical_ ? f.y : f.x;
    const float alignCross = vertical_ ? f.x : f.y;

    const float gaps = spacing_ * static_cast<float>(n - 1);
    // The equal part of the length left after the gaps: 320 with three children and spacing 10
    // leaves 300, so 100 each. Gaps wider than the group give 0, not a negative size.
    const float share = std::max(0.0f, (innerMain - gaps) / static_cast<float>(n));

    std::vector<float> sizeMain(n), sizeCross(n), slot(n);
    float contentMain = gaps;
    float contentCross = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        Vec2 s = children[i]->Size();
        Vec2 pref = (controlMain || controlCross) ? PreferredSizeOf(*children[i]) : s;
        sizeMain[i] = controlMain ? (expandMain ? share : mainOf(pref)) : mainOf(s);
        sizeCross[i] = controlCross ? (expandCross ? innerCross : crossOf(pref)) : crossOf(s);
        // A slot is the room a child takes up, which may exceed its size. With force-expand alone
        // and a share of 100, a child of 60 gets a slot of 100, while one of 140 keeps 140 and
        // makes the content longer.
        slot[i] = expandMain ? std::max(sizeMain[i], share) : sizeMain[i];
        contentMain += slot[i];
        contentCross = std::max(contentCross, sizeCross[i]);
    }
    // The row as a whole is aligned in the inner length; a row longer than
    // that overflows by the same rule (centred rows overflow on both ends).
    float pos = (vertical_ ? inner.y : inner.x) + (innerMain - contentMain) * alignMain;
    const float crossStart = vertical_ ? inner.x : inner.y;
    for (size_t k = 0; k < n; ++k) {
        // Reversing changes only the order of the visit; sizes and slots stay tied to the child's
        // own index, and filling still begins at the left or top.
        size_t i = reverse_ ? n - 1 - k : k;
        // Aligns the child inside its slot: size 60 in a slot of 100 with factor 0.5 starts 20
        // further on. Without force-expand slot and size are equal, so the offset is 0.
        float m = pos + (slot[i] - sizeMain[i]) * alignMain;
        float c = crossStart + (innerCross - sizeCross[i]) * alignCross;
        Vec2 topLeft = vertical_ ? Vec2{c, m} : Vec2{m, c};
        Vec2 size = vertical_ ? Vec2{sizeCross[i], sizeMain[i]} : Vec2{sizeMain[i], sizeCross[i]};
        PlaceChild(*children[i], topLeft, size);
        pos += slot[i] + spacing_;
    }
    // Maps back to width and height. The main length includes gaps and whole slots but no padding,
    // which ApplyLayout adds.
    return vertical_ ? Vec2{contentCross, contentMain} : Vec2{contentMain, contentCross};
}

void LinearLayoutGroup::ReadProperties(const nlohmann::json& props) {
    LayoutGroup::ReadProperties(props);
    props::Read(props, "spacing", spacing_);
    props::Read(props, "childControlWidth", controlW_);
    props::Read(props, "childControlHeight", controlH_);
    props::Read(props, "childForceExpandWidth", expandW_);
    props::Read(props, "childForceExpandHeight", expandH_);
    props::Read(props, "reverseArrangement", reverse_);
}

// The direction is not copied, because the constructor of the concrete class fixes it.
void LinearLayoutGroup::CopyLinearStateTo(LinearLayoutGroup& target) const {
    CopyLayoutStateTo(target);
    target.spacing_ = spacing_;
    target.controlW_ = controlW_;
    target.controlH_ = controlH_;
    target.expandW_ = expandW_;
    target.expandH_ = expandH_;
    target.reverse_ = reverse_;
}

std::unique_ptr<Node> HorizontalLayoutGroup::CloneSelf() const {
    auto copy = std::make_unique<HorizontalLayoutGroup>(Name());
    CopyLinearStateTo(*copy);
    return copy;
}

std::unique_ptr<Node> VerticalLayoutGroup::CloneSelf() const {
    auto copy = std::make_unique<VerticalLayoutGroup>(Name());
    CopyLinearStateTo(*copy);
    return copy;
}

}  // namespace pellino::engine
