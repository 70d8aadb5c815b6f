// The widgets inside a real scene: built from layout JSON through the type
// registry and driven through the scene manager's input routing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SceneHarness.h"
#include "engine/scene/TempAssets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"
#include "engine/widgets/WidgetTypes.h"

namespace pellino::engine {
namespace {

using testing::SceneHarness;

// Builds the same widget screen for each test, so tests can look widgets up by name and send them
// real input events.
class WidgetSceneTest : public ::testing::Test {
protected:
    WidgetSceneTest() : h(Options()) {}
    // Static, because the constructor calls it to initialise h before the fixture is complete.
    static SceneHarness::Options Options() {
        SceneHarness::Options o;
        o.assetDir = pellino::engine::testing::BlankSceneAssets();
        o.registerTypes = [](TypeRegistry& t) { RegisterWidgetTypes(t); };
        return o;
    }
    void SetUp() override {
        // The blank scene has to be loaded first, since its root becomes the parent of the layout.
        ASSERT_TRUE(h.LoadBlank());
        // Names do the wiring here: tests find widgets by them, and toggles refer to their group
        // and their graphic the same way. Both toggles have a child called Checkmark, so tests
        // look it up below the toggle in question and not in the whole scene.
        const auto layout = nlohmann::json::parse(R"({"name":"WidgetScreen","stretch":true,"children":[
            {"type":"Button","name":"BtnLogin","pos":[0,-700],"size":[400,120],"pressedScale":0.95},
            {"type":"Button","name":"BtnOff","pos":[0,-450],"size":[400,120],"interactable":false},
            {"type":"ToggleGroup","name":"PlayersGroup","pos":[0,-250],"size":[600,100],"children":[
                {"type":"Toggle","name":"ToggleTwoPlayers","pos":[-150,0],"size":[200,100],"group":"PlayersGroup",
                 "children":[{"type":"Image","name":"Checkmark","size":[40,40]}],"graphic":"Checkmark"},
                {"type":"Toggle","name":"ToggleFourPlayers","pos":[150,0],"size":[200,100],"group":"PlayersGroup",
                 "graphic":"Checkmark","children":[{"type":"Image","name":"Checkmark","size":[40,40]}]}]},
            {"type":"InputField","name":"InputFieldPin","pos":[0,-80],"size":[500,100],
             "contentType":"Pin","characterLimit":4,"children":[
                {"type":"Text","name":"Text","stretch":true},
                {"type":"Text","name":"Placeholder","stretch":true,"text":"PIN"}]},
            {"type":"InputField","name":"InputFieldName","pos":[0,60],"size":[500,100],"children":[
                {"type":"Text","name":"Text","stretch":true}]},
            {"type":"Dropdown","name":"DropdownAmount","pos":[0,200],"size":[400,80],"options":["100","200","500"],
             "children":[{"type":"Text","name":"Label","stretch":true},
                {"type":"Node","name":"Template","size":[400,300],"pos":[0,0],"children":[
                    {"type":"Button","name":"Item","size":[400,80],"pos":[0,-110],"children":[
                        {"type":"Text","name":"ItemLabel","stretch":true}]}]}]},
            {"type":"Button","name":"BtnShare","pos":[300,-700],"size":[200,120],"children":[
                {"type":"HorizontalLayoutGroup","name":"Row","size":[200,120],"children":[
                    {"type":"Image","name":"ShareIcon","size":[60,60]}]}]},
            {"type":"ScrollList","name":"ContentCountry","pos":[0,650],"size":[600,400],"children":[
                {"type":"Node","name":"Content","size":[600,0],"pivot":[0.5,0],"children":[
                    {"type":"Button","name":"ItemCountry","size":[600,100],"pivot":[0.5,0]}]}]}
        ]})");
        std::vector<std::string> errors;
        root = h.Scenes().BuildFromJson(layout, *h.Scenes().SceneRoot(), "widget layout", &errors);
        ASSERT_TRUE(root) << (errors.empty() ? "" : errors.front());
        // The first frame lets widgets finish what they do on their first update, such as toggles
        // finding their group by name.
        h.Frame();
    }
    // Takes canvas units and converts them, since input events carry pixels. The event is only
    // queued, so a test must run a frame before it checks the effect; several events pushed in a
    // row are handled in the order they were pushed.
    void Pointer(InputEvent::Kind kind, Vec2 canvas) {
        InputEvent e;
        e.kind = kind;
        e.position = h.GetCanvas().CanvasToPixels(canvas);
        h.Backend().PushEvent(e);
    }
    template <class T>
    T& Get(const char* name) {
        T* t = h.FindAs<T>(name);
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }

    SceneHarness h;
    Node* root = nullptr;
};

TEST_F(WidgetSceneTest, ButtonClicksOnceAndNotWhenReleasedElsewhere) {
    auto& b = Get<Button>("BtnLogin");
    EXPECT_FLOAT_EQ(b.PressedScale(), 0.95f);
    int clicks = 0;
    b.OnClick.AddListener([&] { ++clicks; });
    EXPECT_TRUE(h.Click("BtnLogin"));
    EXPECT_EQ(clicks, 1);

    // Down on the button, slide off, up elsewhere.
    Vec2 c = h.CenterOf(b);
    Pointer(InputEvent::Kind::PointerDown, c);
    Pointer(InputEvent::Kind::PointerMove, c + Vec2{0, 300});
    Pointer(InputEvent::Kind::PointerUp, c + Vec2{0, 300});
    h.Frame();
    EXPECT_EQ(clicks, 1);
    // The release happened outside the button, yet it must still end the pressed state.
    EXPECT_FALSE(b.IsPressed());

    auto& off = Get<Button>("BtnOff");
    int offClicks = 0;
    // With a listener attached, a count of zero shows that the disabled button refused the click.
    off.OnClick.AddListener([&] { ++offClicks; });
    h.ClickAt(h.CenterOf(off));
    EXPECT_EQ(offClicks, 0);
}

TEST_F(WidgetSceneTest, PictureInsideALayoutGroupClicksTheButtonAroundIt) {
    auto& b = Get<Button>("BtnShare");
    int clicks = 0;
    b.OnClick.AddListener([&] { ++clicks; });
    // The click lands on the image and has to pass up through the layout group to reach the
    // button.
    EXPECT_TRUE(h.Click("ShareIcon"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetSceneTest, TogglesFindTheirGroupByNameAndStayExclusive) {
    auto& two = Get<Toggle>("ToggleTwoPlayers");
    auto& four = Get<Toggle>("ToggleFourPlayers");
    EXPECT_EQ(two.Group(), &Get<ToggleGroup>("PlayersGroup"));
    EXPECT_TRUE(h.Click("ToggleTwoPlayers"));
    EXPECT_TRUE(two.IsOn());
    EXPECT_TRUE(two.FindChild("Checkmark")->ActiveSelf());
    EXPECT_TRUE(h.Click("ToggleFourPlayers"));
    EXPECT_FALSE(two.IsOn());
    EXPECT_TRUE(four.IsOn());
    EXPECT_FALSE(two.FindChild("Checkmark")->ActiveSelf());
    // The layout does not ask for switching off, so a second click leaves the toggle on.
    EXPECT_TRUE(h.Click("ToggleFourPlayers"));
    EXPECT_TRUE(four.IsOn());
}

TEST_F(WidgetSceneTest, InputFieldsTakeFocusTypingAndTab) {
    auto& pin = Get<InputField>("InputFieldPin");
    auto& name = Get<InputField>("InputFieldName");
    EXPECT_TRUE(pin.Placeholder()->ActiveSelf());
    EXPECT_TRUE(h.Click("InputFieldPin"));
    EXPECT_TRUE(pin.IsFocused());
    h.TypeText("12a345");
    // The letter is refused by the Pin type and the 5 by the limit of four.
    EXPECT_EQ(pin.GetText(), "1234");
    // The text node shows the mask, while GetText returns the real characters.
    EXPECT_EQ(pin.TextComponent()->GetText(), "••••");
    EXPECT_FALSE(pin.Placeholder()->ActiveSelf());
    h.PressKey(Key::Backspace);
    EXPECT_EQ(pin.GetText(), "123");

    std::vector<std::string> ended;
    pin.OnEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    // Tab ends the edit in one field and moves the focus to the next, so the end event must carry
    // "123", the text after the Backspace.
    h.PressKey(Key::Tab);
    EXPECT_FALSE(pin.IsFocused());
    EXPECT_TRUE(name.IsFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"123"});
    h.TypeText("Ravi");
    std::vector<std::string> submitted;
    name.OnSubmit.AddListener([&](const std::string& s) { submitted.push_back(s); });
    h.PressKey(Key::Enter);
    EXPECT_EQ(submitted, std::vector<std::string>{"Ravi"});
    // Enter both submits and gives up the focus, so the next part has to click the field again.
    EXPECT_EQ(h.Scenes().Focused(), nullptr);

    // A click elsewhere ends an edit too.
    EXPECT_TRUE(h.Click("InputFieldName"));
    EXPECT_TRUE(name.IsFocused());
    h.ClickAt(h.CenterOf(Get<Button>("BtnLogin")));
    EXPECT_FALSE(name.IsFocused());
}

TEST_F(WidgetSceneTest, DropdownOpensOnTopAndChoosesByClick) {
    auto& dd = Get<Dropdown>("DropdownAmount");
    // The first option is selected from the start, without any event.
    EXPECT_EQ(dd.Caption()->GetText(), "100");
    std::vector<int> changes;
    dd.OnValueChanged.AddListener([&](int v) { changes.push_back(v); });
    EXPECT_TRUE(h.Click("DropdownAmount"));
    // The steps below use the open list, so the test stops here if it did not open.
    ASSERT_TRUE(dd.IsExpanded());
    auto items = dd.ListItems();
    ASSERT_EQ(items.size(), 3u);
    // The list is drawn over the scroll list below it and takes the click.
    h.ClickAt(h.CenterOf(*items[2]));
    EXPECT_FALSE(dd.IsExpanded());
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(dd.Caption()->GetText(), "500");

    // A click away from the open list only closes it.
    EXPECT_TRUE(h.Click("DropdownAmount"));
    ASSERT_TRUE(dd.IsExpanded());
    int loginClicks = 0;
    // This listener would catch a click that leaked through: the open list has to use up the click
    // that closes it, even when a working button lies under the pointer.
    Get<Button>("BtnLogin").OnClick.AddListener([&] { ++loginClicks; });
    h.ClickAt(h.CenterOf(Get<Button>("BtnLogin")));
    h.Frame();
    EXPECT_FALSE(dd.IsExpanded());
    EXPECT_EQ(loginClicks, 0);
    EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(WidgetSceneTest, DraggingARecycledListScrollsWithoutClickingItsRows) {
    auto& list = Get<ScrollList>("ContentCountry");
    // The path is relative to the list, and the template stays where the layout put it, inside
    // Content.
    list.SetRowTemplate(list.Find("Content/ItemCountry"));
    int rowClicks = 0;
    list.SetDataSource(200, [&](Node& row, int) {
        auto* b = dynamic_cast<Button*>(&row);
        // Rows are reused for other items, so the old listener must go first. Without this a row
        // would gain one more listener with each bind, and a single tap would count several times.
        b->OnClick.RemoveAllListeners();
        b->OnClick.AddListener([&] { ++rowClicks; });
    });
    h.Frame();
    Vec2 c = h.CenterOf(list);
    Pointer(InputEvent::Kind::PointerDown, c);
    // Positions are measured from the starting point and not from the previous move: 30, 60 and so
    // on up to 300. The release repeats the last position, so it adds no movement.
    for (int i = 1; i <= 10; ++i) Pointer(InputEvent::Kind::PointerMove, c - Vec2{0, 30.0f * i});
    Pointer(InputEvent::Kind::PointerUp, c - Vec2{0, 300});
    h.Frame();
    // The pointer goes down and up over the list, but the drag in between must cancel the click on
    // the row.
    EXPECT_EQ(rowClicks, 0);
    // The drag alone gives 300. The list may already coast after the release within the same
    // frame, so more is allowed.
    EXPECT_GE(list.ScrollOffset().y, 300.0f);
    EXPECT_LE(list.PoolSize(), 6u);
    // After the coast, a tap on a row clicks it.
    h.Advance(3.0);
    h.ClickAt(c);
    // Exactly one, which also shows that a recycled row carries a single listener.
    EXPECT_EQ(rowClicks, 1);
}

}  // namespace
}  // namespace pellino::engine
