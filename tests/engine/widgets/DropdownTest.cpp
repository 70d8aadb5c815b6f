#include "engine/widgets/Dropdown.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WidgetTestUtil.h"
#include "engine/Engine.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace pellino::engine {
namespace {

using test::Tap;

// A screen 1000 high with a dropdown whose list template is 300 high and
// holds a toggle item of 50.
class DropdownTest : public ::testing::Test {
protected:
    Engine engine;
    Node screen{"Screen"};
    Dropdown* dd = nullptr;
    std::vector<int> changes;

    void SetUp() override {
        screen.SetSize({600, 1000});
        screen.SetPivot({0, 0});
        dd = &screen.Add<Dropdown>("DropdownAmount");
        dd->SetSize({400, 60});
        dd->SetPivot({0, 0});
        dd->SetPosition({100, 100});
        dd->Add<Text>("Label");
        auto& templ = dd->Add<Node>("Template");
        templ.SetSize({400, 300});
        templ.SetPivot({0, 0});
        auto& item = templ.Add<Toggle>("Item");
        item.SetSize({400, 50});
        item.SetPivot({0, 0});
        item.Add<Text>("ItemLabel");
        item.Add<Node>("Check");
        item.SetGraphicPath("Check");
        dd->OnLayoutLoaded(nlohmann::json::object());
        dd->AddOptions({"100", "200", "500"});
        dd->OnValueChanged.AddListener([this](int v) { changes.push_back(v); });
    }
    Text* Caption() { return dd->FindAs<Text>("Label"); }
};

TEST_F(DropdownTest, OptionsFillTheCaptionAndValueIsClamped) {
    EXPECT_EQ(Caption()->GetText(), "100");
    EXPECT_FALSE(dd->Find("Template")->ActiveSelf());
    dd->SetValue(2);
    EXPECT_EQ(Caption()->GetText(), "500");
    dd->SetValue(7);
    EXPECT_EQ(dd->Value(), 2);
    dd->SetValueWithoutNotify(0);
    EXPECT_EQ(changes, std::vector<int>{2});
    dd->ClearOptions();
    EXPECT_EQ(dd->Value(), 0);
    EXPECT_EQ(Caption()->GetText(), "");
}

TEST_F(DropdownTest, ChoosingAnItemClosesTheListAndReportsTheChange) {
    Tap(*dd);
    ASSERT_TRUE(dd->IsExpanded());
    auto items = dd->ListItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->FindDeepAs<Text>("ItemLabel")->GetText(), "200");
    // The current option is marked.
    EXPECT_TRUE(dynamic_cast<Toggle*>(items[0])->IsOn());
    EXPECT_FALSE(dynamic_cast<Toggle*>(items[1])->IsOn());
    // Items are stacked one under the other.
    EXPECT_FLOAT_EQ(items[1]->Position().y - items[0]->Position().y, 50.0f);

    Tap(*items[1]);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->Value(), 1);
    EXPECT_EQ(Caption()->GetText(), "200");
    EXPECT_EQ(changes, std::vector<int>{1});

    // Choosing the option already chosen closes without an event.
    Tap(*dd);
    Tap(*dd->ListItems()[1]);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(DropdownTest, ClickOutsideOnlyCloses) {
    Tap(*dd);
    auto* blocker = screen.FindChild("DropdownAmount Blocker");
    ASSERT_NE(blocker, nullptr);
    // The blocker sits under the list and covers the screen.
    EXPECT_LT(blocker->SiblingIndex(), dd->ListPanel()->SiblingIndex());
    EXPECT_TRUE(blocker->HitTest({5, 990}));
    Tap(*blocker);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(blocker->IsDestroyed());
}

TEST_F(DropdownTest, OpensBelowOrAboveByTheRoomLeft) {
    Tap(*dd);
    Node* panel = dd->ListPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(dd->OpenedAbove());
    EXPECT_FLOAT_EQ(panel->Position().y, 160.0f);  // just below the dropdown
    // Three items of 50 need 150 of the 300-unit template.
    EXPECT_FLOAT_EQ(panel->Size().y, 150.0f);
    dd->Hide();

    dd->SetPosition({100, 900});
    Tap(*dd);
    EXPECT_TRUE(dd->OpenedAbove());
    panel = dd->ListPanel();
    EXPECT_FLOAT_EQ(panel->Position().y + panel->Size().y, 900.0f);
}

TEST_F(DropdownTest, ShortListKeepsItsItemsInsideACentredPanel) {
    // Centre pivots (the layout default): shrinking the panel must not move
    // the items off its top edge.
    Node* templ = dd->Find("Template");
    templ->SetPivot({0.5f, 0.5f});
    Node* item = templ->Find("Item");
    item->SetPivot({0.5f, 0.5f});
    item->SetPosition({0, -125});  // first slot: its top on the template's top
    Tap(*dd);
    Node* panel = dd->ListPanel();
    ASSERT_NE(panel, nullptr);
    Rect pr = panel->LocalRect();
    EXPECT_FLOAT_EQ(pr.h, 150.0f);
    auto items = dd->ListItems();
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < items.size(); ++i) {
        Rect r = items[i]->LocalRect();
        EXPECT_FLOAT_EQ(items[i]->Position().y + r.y, pr.y + 50.0f * static_cast<float>(i)) << i;
    }
    // The panel's top edge sits on the dropdown's bottom edge.
    EXPECT_FLOAT_EQ(panel->Position().y + pr.y, 160.0f);
}

TEST_F(DropdownTest, NotInteractableDoesNotOpen) {
    dd->SetInteractable(false);
    Tap(*dd);
    EXPECT_FALSE(dd->IsExpanded());
}

TEST_F(DropdownTest, HidingTheDropdownClosesItsList) {
    Tap(*dd);
    Node* panel = dd->ListPanel();
    dd->SetActive(false);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_TRUE(panel->IsDestroyed());
}

TEST_F(DropdownTest, LayoutOptionsAreRead) {
    Dropdown d;
    d.ReadProperties(nlohmann::json{{"options", {"A", {{"text", "B"}}}}, {"value", 5}});
    ASSERT_EQ(d.Options().size(), 2u);
    EXPECT_EQ(d.Options()[1].text, "B");
    EXPECT_EQ(d.Value(), 1);
}

}  // namespace
}  // namespace pellino::engine
