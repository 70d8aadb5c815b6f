/*
 * Checks where the horizontal, vertical and grid layout groups put their children, and the size
 * they give themselves when fitting is on. MakeGroup builds a group with children of given sizes,
 * the test sets its options and runs ApplyLayout or a tree update, and Boxes turns the result into
 * plain rectangles to compare. Options must be set before the layout pass, since the positions are
 * read right after it.
 */
#include <gtest/gtest.h>

#include "engine/widgets/GridLayoutGroup.h"
#include "engine/widgets/LinearLayoutGroup.h"

namespace pellino::engine {
namespace {

// Top-left corners of the children in the group's rectangle coordinates
// (0,0 = the group's top-left), and their sizes.
struct Box {
    float x, y, w, h;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.x << "," << b.y << "," << b.w << "," << b.h << "}";
}
// Positions refer to pivots, so the local rectangle's offset is added and the group's own origin
// taken away. With centred pivots in a group 200 wide, a child 50 wide at -70 gives -70 - 25 + 100
// = 5. Hidden children are left out, so indices count the visible ones.
std::vector<Box> Boxes(const LayoutGroup& g) {
    std::vector<Box> out;
    Rect gr = g.LocalRect();
    for (auto& c : g.Children()) {
        if (!c->ActiveSelf()) continue;
        Rect r = c->LocalRect();
        out.push_back({c->Position().x + r.x - gr.x, c->Position().y + r.y - gr.y, r.w, r.h});
    }
    return out;
}

template <class G>
G& MakeGroup(Node& root, Vec2 size, std::vector<Vec2> childSizes) {
    auto& g = root.Add<G>("Group");
    g.SetSize(size);
    for (size_t i = 0; i < childSizes.size(); ++i) g.template Add<Node>("C" + std::to_string(i)).SetSize(childSizes[i]);
    return g;
}

TEST(LayoutGroupTest, HorizontalPlacementTable) {
    // The padding of 5 leaves 190 by 60. For "middle centre" the row is 50 + 10 + 30 = 90 wide, so
    // half of the remaining 100 puts it at 5 + 50 = 55, and the next child at 115. Each child is
    // centred in height by itself.
    struct Case {
        const char* name;
        ChildAlignment align;
        float spacing;
        bool control, expand;
        std::vector<Box> boxes;
    } cases[] = {
        {"upper left", ChildAlignment::UpperLeft, 10, false, false, {{5, 5, 50, 20}, {65, 5, 30, 40}}},
        {"middle centre", ChildAlignment::MiddleCenter, 10, false, false, {{55, 25, 50, 20}, {115, 15, 30, 40}}},
        {"lower right", ChildAlignment::LowerRight, 0, false, false, {{115, 45, 50, 20}, {165, 25, 30, 40}}},
        {"control and expand share the width", ChildAlignment::UpperLeft, 10, true, true, {{5, 5, 90, 60}, {105, 5, 90, 60}}},
        {"expand only: equal slots", ChildAlignment::UpperCenter, 10, false, true, {{25, 5, 50, 20}, {135, 5, 30, 40}}},
        {"negative spacing overlaps, centred", ChildAlignment::MiddleCenter, -20, false, false, {{70, 25, 50, 20}, {100, 15, 30, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        auto& g = MakeGroup<HorizontalLayoutGroup>(root, {200, 70}, {{50, 20}, {30, 40}});
        g.SetPadding({5, 5, 5, 5});
        g.SetAlignment(c.align);
        g.SetSpacing(c.spacing);
        g.SetChildControl(c.control, c.control);
        // Expanding splits the width left after spacing into slots of (190 - 10) / 2 = 90. Without
        // control a child keeps its size and is aligned within its slot, so the 50 wide one starts
        // at 5 + 20 = 25.
        g.SetChildForceExpand(c.expand, c.expand);
        g.ApplyLayout();
        EXPECT_EQ(Boxes(g), c.boxes);
    }
}

TEST(LayoutGroupTest, VerticalSkipsHiddenChildrenAndFitsItsHeight) {
    Node root;
    auto& g = MakeGroup<VerticalLayoutGroup>(root, {100, 10}, {{80, 30}, {80, 50}, {60, 20}});
    g.SetPivot({0.5f, 0.0f});  // grows downwards from its top edge
    g.SetPadding({10, 4, 10, 6});
    g.SetSpacing(5);
    g.SetAlignment(ChildAlignment::UpperCenter);
    g.SetFit(false, true);
    g.ChildAt(1)->SetActive(false);
    g.ApplyLayout();
    // The hidden child takes neither height nor spacing, so the third one follows at 4 + 30 + 5 =
    // 39. Being 60 wide in the inner 80, it is moved in by 10.
    EXPECT_EQ(Boxes(g), (std::vector<Box>{{10, 4, 80, 30}, {20, 39, 60, 20}}));
    EXPECT_FLOAT_EQ(g.Size().y, 4 + 30 + 5 + 20 + 6);

    // Showing the child again re-lays out on the next update.
    g.ChildAt(1)->SetActive(true);
    root.UpdateTree(0.016f);
    EXPECT_FLOAT_EQ(g.Size().y, 4 + 30 + 5 + 50 + 5 + 20 + 6);
    EXPECT_FLOAT_EQ(Boxes(g)[2].y, 4 + 30 + 5 + 50 + 5);
}

TEST(LayoutGroupTest, DisabledGroupLeavesChildrenWhereTheyAre) {
    Node root;
    auto& g = MakeGroup<HorizontalLayoutGroup>(root, {200, 50}, {{40, 40}, {40, 40}});
    g.SetSpacing(-86.6f);
    g.ApplyLayout();
    auto placed = Boxes(g);
    g.SetLayoutEnabled(false);
    // With the layout on, hiding a child would make the other one move at the update. The child is
    // shown again before comparing because Boxes skips hidden ones.
    g.ChildAt(0)->SetActive(false);
    root.UpdateTree(0.016f);
    g.ChildAt(0)->SetActive(true);
    EXPECT_EQ(Boxes(g), placed);
}

// Seven cells of 60 by 40 with gaps of 10. Flexible fits four columns, as 4 * 60 + 3 * 10 is
// exactly 270, which makes two rows and a height of 90. Two columns need four rows, so 190; two
// rows need four columns again. The children's own size of 10 by 10 gives way to the cell size.
TEST(LayoutGroupTest, GridPlacementTable) {
    struct Case {
        const char* name;
        GridConstraint constraint;
        int count;
        ChildAlignment align;
        std::vector<Box> first3;
        Vec2 fitted;
    } cases[] = {
        {"flexible: as many columns as fit", GridConstraint::Flexible, 1, ChildAlignment::UpperLeft,
         {{0, 0, 60, 40}, {70, 0, 60, 40}, {140, 0, 60, 40}}, {270, 90}},
        {"two columns", GridConstraint::FixedColumnCount, 2, ChildAlignment::UpperLeft,
         {{0, 0, 60, 40}, {70, 0, 60, 40}, {0, 50, 60, 40}}, {130, 190}},
        {"two columns centred", GridConstraint::FixedColumnCount, 2, ChildAlignment::UpperCenter,
         {{70, 0, 60, 40}, {140, 0, 60, 40}, {70, 50, 60, 40}}, {130, 190}},
        {"two rows", GridConstraint::FixedRowCount, 2, ChildAlignment::UpperLeft,
         {{0, 0, 60, 40}, {70, 0, 60, 40}, {140, 0, 60, 40}}, {270, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        auto& g = MakeGroup<GridLayoutGroup>(root, {270, 100}, std::vector<Vec2>(7, Vec2{10, 10}));
        g.SetCellSize({60, 40});
        g.SetSpacing({10, 10});
        g.SetConstraint(c.constraint, c.count);
        g.SetAlignment(c.align);
        g.ApplyLayout();
        auto boxes = Boxes(g);
        ASSERT_EQ(boxes.size(), 7u);
        EXPECT_EQ(std::vector<Box>(boxes.begin(), boxes.begin() + 3), c.first3);
        // The fitted size of the same grid.
        g.SetFit(true, true);
        g.ApplyLayout();
        EXPECT_EQ(g.Size(), c.fitted);
    }
}

TEST(LayoutGroupTest, ControlWithoutExpandKeepsPreferredSizes) {
    // Plain nodes prefer their own size; the cross axis is not stretched.
    Node root;
    auto& g = MakeGroup<VerticalLayoutGroup>(root, {200, 300}, {{50, 20}, {80, 30}});
    g.SetChildControl(true, true);
    g.SetSpacing(10);
    g.SetAlignment(ChildAlignment::UpperRight);
    g.ApplyLayout();
    // Right alignment gives 200 - 50 = 150 and 200 - 80 = 120; the spare height stays empty below.
    EXPECT_EQ(Boxes(g), (std::vector<Box>{{150, 0, 50, 20}, {120, 30, 80, 30}}));
}

TEST(LayoutGroupTest, NestedFittedGroupIsSizedBeforeItIsPlaced) {
    Node root;
    auto& outer = root.Add<VerticalLayoutGroup>("Outer");
    outer.SetSize({100, 300});
    auto& inner = outer.Add<HorizontalLayoutGroup>("Inner");
    inner.SetFit(true, true);
    inner.Add<Node>("A").SetSize({20, 35});
    inner.Add<Node>("B").SetSize({20, 10});
    auto& below = outer.Add<Node>("Below");
    below.SetSize({10, 10});
    // One pass on the outer group is enough: Inner first becomes 40 wide and as high as its
    // tallest child, 35, and Below is then placed under that new height.
    outer.ApplyLayout();
    EXPECT_EQ(inner.Size(), Vec2(40, 35));
    EXPECT_EQ(Boxes(outer)[1], (Box{0, 35, 10, 10}));
}

}  // namespace
}  // namespace pellino::engine
