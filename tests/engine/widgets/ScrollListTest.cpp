/*
 * Tests a scroll list that shows many items through a few recycled row nodes, on a bare node tree
 * without a scene. The fixture builds the list, its Content and a pattern row; Fill hands over an
 * item count and a binder that records which index each row last received. A test then moves the
 * list by offset, drag or wheel and compares VisibleRows with that record. Time passes only
 * through UpdateTree, so coasting and springing back need explicit ticks. The horizontal strip and
 * the plain view build their own lists under the same root.
 */
#include "engine/widgets/ScrollList.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/Engine.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {
namespace {

PointerEvent Ev() { return PointerEvent{}; }

// A 400-unit viewport over rows of 100 units: four rows fully visible.
class ScrollListTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"Root"};
    ScrollList* list = nullptr;
    Node* content = nullptr;
    Node* templ = nullptr;
    // Keyed by row, so a recycled row overwrites its old entry; a row moved to a new place without
    // a fresh bind would still hold the old index.
    std::map<const Node*, int> boundTo;  // row -> last bound index
    // Fill already binds rows, so tests compare differences of this counter.
    int binds = 0;

    // Zero pivots make a position the top left corner, so row i is expected at exactly i * 100.
    // Content starts with height 0 and gets its real height from the list once the item count is
    // known.
    void SetUp() override {
        list = &root.Add<ScrollList>("ContentCountry");
        list->SetSize({300, 400});
        list->SetPivot({0, 0});
        content = &list->Add<Node>("Content");
        content->SetPivot({0, 0});
        content->SetSize({300, 0});
        templ = &content->Add<Node>("ItemCountry");
        templ->SetSize({300, 100});
        templ->SetPivot({0, 0});
        templ->Add<Text>("TxtCountryName");
        list->SetRowTemplate(templ);
    }

    // The binder runs again on later scrolling, long after this call returns, so it captures the
    // fixture and no locals.
    void Fill(int count) {
        list->SetDataSource(count, [this](Node& row, int index) {
            boundTo[&row] = index;
            ++binds;
            row.FindAs<Text>("TxtCountryName")->SetText("Country " + std::to_string(index));
        });
    }

    // Every shown row is bound to its item and placed at index * 100.
    void ExpectRowsConsistent() {
        // With no visible rows this loop checks nothing, so a test that needs an exact set of rows
        // compares ShownIndices as well.
        for (auto [row, index] : list->VisibleRows()) {
            EXPECT_EQ(boundTo[row], index);
            EXPECT_TRUE(row->ActiveSelf());
            EXPECT_FLOAT_EQ(row->Position().y, index * 100.0f);
            EXPECT_EQ(row->FindAs<Text>("TxtCountryName")->GetText(), "Country " + std::to_string(index));
        }
    }
    std::vector<int> ShownIndices() {
        std::vector<int> out;
        for (auto [row, index] : list->VisibleRows()) out.push_back(index);
        return out;
    }
};

TEST_F(ScrollListTest, ThousandItemsUseAHandfulOfRows) {
    Fill(1000);
    EXPECT_FALSE(templ->ActiveSelf());
    EXPECT_FLOAT_EQ(content->Size().y, 100000.0f);
    EXPECT_EQ(ShownIndices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_LE(list->PoolSize(), 4u + 2u);
    ExpectRowsConsistent();
}

TEST_F(ScrollListTest, ScrollingReusesRowsAndBindsTheRightItems) {
    Fill(1000);
    // The steps run on one list, so each starts with the rows the previous one left. Offset 250
    // covers 250 to 650, which touches rows 2 to 6; offset 0 ends at 400, where row 4 only begins,
    // so four rows do. The largest offset is 100000 - 400 = 99600.
    struct Step {
        float request;
        float offset;  // after clamping
        std::vector<int> shown;
    } steps[] = {
        {50, 50, {0, 1, 2, 3, 4}},
        {250, 250, {2, 3, 4, 5, 6}},
        {99950, 99600, {996, 997, 998, 999}},  // clamped: the last four rows
        {12345, 12345, {123, 124, 125, 126, 127}},
        {0, 0, {0, 1, 2, 3}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.request);
        list->SetScrollOffset({0, s.request});
        EXPECT_FLOAT_EQ(list->ScrollOffset().y, s.offset);
        EXPECT_EQ(ShownIndices(), s.shown);
        EXPECT_LE(list->PoolSize(), 6u);
        ExpectRowsConsistent();
        // The content moved with the offset.
        EXPECT_FLOAT_EQ(content->Position().y, -list->ScrollOffset().y);
    }
}

TEST_F(ScrollListTest, RowsStayingInViewAreNotBoundAgain) {
    Fill(100);
    int before = binds;
    list->SetScrollOffset({0, 100});  // one row leaves, one comes in
    // Items 1 to 3 stay in view and keep their binding; only item 4 is bound.
    EXPECT_EQ(binds, before + 1);
    list->ReloadData();  // items 1..4 are shown
    EXPECT_EQ(binds, before + 1 + 4);
}

TEST_F(ScrollListTest, ScrollToPutsTheItemAtTheTopAndClampsAtTheEnd) {
    Fill(50);
    list->ScrollTo(10);
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 1000.0f);
    EXPECT_EQ(ShownIndices().front(), 10);
    list->ScrollTo(49);
    // Item 49 starts at 4900, but the offset stops at 5000 - 400 = 4600, so it ends up at the
    // bottom of the viewport.
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 4600.0f);
    list->ScrollToTop();
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 0.0f);
}

TEST_F(ScrollListTest, ShrinkingTheDataKeepsTheOffsetInsideAndRebinds) {
    Fill(100);
    list->SetScrollOffset({0, 5000});
    list->SetItemCount(3);
    // Three rows are 300 high, less than the viewport, so the limit is 0 and not -100.
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 0.0f);
    EXPECT_EQ(ShownIndices(), (std::vector<int>{0, 1, 2}));
    ExpectRowsConsistent();
    list->SetItemCount(0);
    EXPECT_TRUE(list->VisibleRows().empty());
    // Rows still kept under Content must be inactive once there are no items. The template is
    // skipped because it is not one of them.
    for (auto& c : content->Children()) {
        if (c.get() != templ) {
            EXPECT_FALSE(c->ActiveSelf());
        }
    }
}

TEST_F(ScrollListTest, DragFollowsTheFingerAndCoastsAfterRelease) {
    Fill(1000);
    list->OnBeginDrag(Ev());
    // Ticking after each move makes the drag span real time. The offset must still be exactly 5 *
    // 40 = 200 afterwards, so no coasting may be added while the finger is down.
    for (int i = 0; i < 5; ++i) {
        list->OnDrag(Ev(), {0, -40});  // finger moves up: content scrolls down
        root.UpdateTree(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 200.0f);
    list->OnEndDrag(Ev());
    float speed = list->Velocity().y;
    EXPECT_GT(speed, 0.0f);
    root.UpdateTree(1.0f / 60.0f);
    float coasted = list->ScrollOffset().y;
    EXPECT_GT(coasted, 200.0f);
    for (int i = 0; i < 600; ++i) root.UpdateTree(1.0f / 60.0f);
    // After ten simulated seconds the speed must be exactly zero, not merely small.
    EXPECT_EQ(list->Velocity().y, 0.0f);
    EXPECT_GT(list->ScrollOffset().y, coasted);
    ExpectRowsConsistent();
}

TEST_F(ScrollListTest, ElasticEndStretchesLessThanTheDragAndSpringsBack) {
    Fill(20);
    list->OnBeginDrag(Ev());
    list->OnDrag(Ev(), {0, 200});  // pull down past the top
    float stretched = list->ScrollOffset().y;
    EXPECT_LT(stretched, 0.0f);
    EXPECT_GT(stretched, -200.0f);
    list->OnEndDrag(Ev());
    for (int i = 0; i < 120; ++i) root.UpdateTree(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 0.0f);
}

TEST_F(ScrollListTest, ClampedListNeverLeavesItsRange) {
    Fill(20);
    list->SetMovement(ScrollMovement::Clamped);
    list->OnBeginDrag(Ev());
    list->OnDrag(Ev(), {0, 300});
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 0.0f);
    list->OnDrag(Ev(), {0, -5000});
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 1600.0f);
}

TEST_F(ScrollListTest, WheelScrollsBySensitivityWithinRange) {
    Fill(20);
    list->SetScrollSensitivity(50);
    list->OnScroll({0, 0}, -3);  // wheel down
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 150.0f);
    // Ten notches up would lead to 150 - 500 = -350. The wheel stops at 0 although this list was
    // not set to Clamped.
    list->OnScroll({0, 0}, 10);
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 0.0f);
}

TEST_F(ScrollListTest, HorizontalListRecyclesAlongX) {
    auto& strip = root.Add<ScrollList>("Strip");
    strip.SetDirections(true, false);
    strip.SetSize({250, 100});
    strip.SetPivot({0, 0});
    auto& c = strip.Add<Node>("Content");
    c.SetPivot({0, 0});
    auto& cell = c.Add<Node>("Cell");
    cell.SetSize({100, 100});
    cell.SetPivot({0, 0});
    strip.SetRowTemplate(&cell);
    strip.SetRowSpacing(10);
    // Entries of items scrolled out of view stay behind, so only visible indices are looked up.
    std::map<int, const Node*> rows;
    strip.SetDataSource(30, [&](Node& row, int index) { rows[index] = &row; });
    // Thirty cells have 29 gaps, so the last spacing is taken off: 3290.
    EXPECT_FLOAT_EQ(c.Size().x, 30 * 110 - 10);
    strip.ScrollTo(5);
    EXPECT_FLOAT_EQ(strip.ScrollOffset().x, 550.0f);
    EXPECT_FLOAT_EQ(strip.ScrollOffset().y, 0.0f);
    std::vector<int> shown;
    for (auto [row, index] : strip.VisibleRows()) {
        shown.push_back(index);
        EXPECT_EQ(rows[index], row);
        EXPECT_FLOAT_EQ(row->Position().x, index * 110.0f);
    }
    // The viewport covers 550 to 800. Cell 7 starts at 770 and is partly visible; cell 8 starts at
    // 880.
    EXPECT_EQ(shown, (std::vector<int>{5, 6, 7}));
    EXPECT_LE(strip.PoolSize(), 5u);
}

TEST_F(ScrollListTest, PlainScrollViewMovesItsContent) {
    // No template: the content is an ordinary subtree.
    auto& view = root.Add<ScrollList>("View");
    view.SetSize({200, 200});
    auto& c = view.Add<Node>("Content");
    c.SetSize({200, 1000});
    std::vector<Vec2> seen;
    view.OnScrollChanged.AddListener([&](Vec2 o) { seen.push_back(o); });
    view.SetScrollOffset({0, 300});
    // Viewport rectangle top is -100 (centre pivot); content top = -100 - 300.
    EXPECT_FLOAT_EQ(c.Position().y + c.LocalRect().y, -400.0f);
    EXPECT_FLOAT_EQ(view.MaxScrollOffset().y, 800.0f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].y, 300.0f);
}

}  // namespace
}  // namespace pellino::engine
