/*
 * Tests single toggles and the group that keeps them exclusive. A change passes from a tap or
 * SetIsOn through the group's rules to the state, then to the check mark or knob and the
 * listeners; the variants without notify leave out the listeners. MakeTrio builds three grouped
 * toggles that write their changes into one log, so the order of events can be checked. Toggles
 * and groups point at each other, so joining, leaving and destruction are covered too.
 */
#include "engine/widgets/Toggle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WidgetTestUtil.h"
#include "engine/Engine.h"
#include "engine/widgets/ToggleGroup.h"

namespace pellino::engine {
namespace {

using test::Tap;

class ToggleTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"Root"};

    // Three toggles in a group; records every value change as "index:value".
    struct Trio {
        // The node tree owns the group and the toggles; these pointers are valid only while the
        // group stays in it.
        ToggleGroup* group;
        std::vector<Toggle*> t;
        std::vector<std::string> log;
    };
    std::unique_ptr<Trio> MakeTrio(bool allowSwitchOff) {
        auto trio = std::make_unique<Trio>();
        trio->group = &root.Add<ToggleGroup>("Group");
        trio->group->SetAllowSwitchOff(allowSwitchOff);
        for (int i = 0; i < 3; ++i) {
            auto& t = trio->group->Add<Toggle>("T" + std::to_string(i));
            t.SetGroup(trio->group);
            // The listeners keep this address. Trio lives on the heap, so it stays the same when
            // the unique_ptr is returned, but the trio must outlive any further change of its
            // toggles.
            Trio* raw = trio.get();
            t.OnValueChanged.AddListener([raw, i](bool on) { raw->log.push_back(std::to_string(i) + ":" + (on ? "1" : "0")); });
            trio->t.push_back(&t);
        }
        return trio;
    }
    static std::vector<bool> States(const Trio& trio) {
        std::vector<bool> s;
        for (auto* t : trio.t) s.push_back(t->IsOn());
        return s;
    }
};

TEST_F(ToggleTest, ClickFlipsAndNotifiesOnce) {
    auto& t = root.Add<Toggle>("T");
    auto& mark = t.Add<Node>("Checkmark");
    t.SetGraphicPath("Checkmark");
    // Setting the path applies the current state at once, without waiting for a frame.
    EXPECT_FALSE(mark.ActiveSelf());
    std::vector<bool> seen;
    t.OnValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    Tap(t);
    EXPECT_TRUE(t.IsOn());
    EXPECT_TRUE(mark.ActiveSelf());
    Tap(t);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(mark.ActiveSelf());

    t.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(mark.ActiveSelf());
    t.SetIsOn(true);  // no change, no event
    EXPECT_EQ(seen.size(), 2u);

    t.SetInteractable(false);
    Tap(t);
    EXPECT_TRUE(t.IsOn());
}

TEST_F(ToggleTest, GroupKeepsOneOnAndSwitchOffFollowsTheSetting) {
    // In a strict group the second tap on the same toggle is refused and logs nothing, hence the
    // single "1:1" for taps {1, 1}.
    struct Case {
        const char* name;
        bool allowSwitchOff;
        std::vector<int> taps;
        std::vector<bool> states;
        std::vector<std::string> log;
    } cases[] = {
        {"first on", false, {0}, {true, false, false}, {"0:1"}},
        {"another on switches the first off", false, {0, 2}, {false, false, true}, {"0:1", "0:0", "2:1"}},
        {"tap on the one on keeps it on", false, {1, 1}, {false, true, false}, {"1:1"}},
        {"switch off allowed", true, {1, 1}, {false, false, false}, {"1:1", "1:0"}},
        {"switch off allowed, exclusive still", true, {0, 1}, {false, true, false}, {"0:1", "0:0", "1:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto trio = MakeTrio(c.allowSwitchOff);
        for (int i : c.taps) Tap(*trio->t[static_cast<size_t>(i)]);
        EXPECT_EQ(States(*trio), c.states);
        // The one switched off reports before the one switched on.
        EXPECT_EQ(trio->log, c.log);
        EXPECT_EQ(trio->group->AnyTogglesOn(), std::count(c.states.begin(), c.states.end(), true) > 0);
        // The returned owner is dropped here, which destroys this group before the next case adds
        // another one with the same name. The trio is still alive at that point.
        root.DetachChild(*trio->group);
    }
}

TEST_F(ToggleTest, SetAllTogglesOffWorksInAStrictGroup) {
    auto trio = MakeTrio(false);
    trio->t[1]->SetIsOn(true);
    // False suppresses the events, so the log keeps only the earlier "1:1".
    trio->group->SetAllTogglesOff(false);
    EXPECT_EQ(States(*trio), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(trio->log, std::vector<std::string>{"1:1"});
}

TEST_F(ToggleTest, HiddenGroupDoesNotHoldItsLastToggleOn) {
    // A dialog resets its choices when it hides: the rules apply only to
    // shown toggles.
    auto trio = MakeTrio(false);
    trio->t[0]->SetIsOn(true);
    // The rule holds for calls from code as well as for taps.
    trio->t[0]->SetIsOn(false);
    EXPECT_TRUE(trio->t[0]->IsOn());
    trio->group->SetActive(false);
    trio->t[0]->SetIsOn(false);
    EXPECT_FALSE(trio->t[0]->IsOn());
}

TEST_F(ToggleTest, JoiningWhileOnSwitchesTheOthersOff) {
    auto trio = MakeTrio(false);
    trio->t[0]->SetIsOn(true);
    auto& extra = root.Add<Toggle>("Extra");
    extra.SetIsOnWithoutNotify(true);
    // The toggle is already on when it joins, and the newcomer wins over the member that was on.
    extra.SetGroup(trio->group);
    EXPECT_FALSE(trio->t[0]->IsOn());
    EXPECT_EQ(trio->group->FirstActiveToggle(), &extra);
}

TEST_F(ToggleTest, GroupAndMembersDieInEitherOrder) {
    {
        auto trio = MakeTrio(false);
        auto lone = root.DetachChild(*trio->group);  // members are the group's children
        lone.reset();
    }
    auto& group = root.Add<ToggleGroup>("G");
    auto& t = root.Add<Toggle>("T");
    // This toggle is a sibling of the group and not its child, so it can die first. It must then
    // take itself off the group's list, or the group would keep a dangling pointer.
    t.SetGroup(&group);
    root.DetachChild(t).reset();
    EXPECT_TRUE(group.Toggles().empty());
}

TEST_F(ToggleTest, GroupByNameIsFoundWhenTheToggleStarts) {
    auto& panel = root.Add<Node>("Panel");
    auto& group = panel.Add<ToggleGroup>("PlayersGroup");
    auto& row = panel.Add<Node>("Row");
    auto& a = row.Add<Toggle>("A");
    auto& b = row.Add<Toggle>("B");
    a.ReadProperties(nlohmann::json{{"group", "PlayersGroup"}, {"isOn", true}});
    b.ReadProperties(nlohmann::json{{"group", "PlayersGroup"}});
    // The name is resolved on the first update, even with zero elapsed time. The group is neither
    // a parent nor a sibling of the toggles but sits beside their row, so the search has to reach
    // further up.
    root.UpdateTree(0.0f);
    EXPECT_EQ(a.Group(), &group);
    EXPECT_EQ(b.Group(), &group);
    Tap(b);
    EXPECT_FALSE(a.IsOn());
    EXPECT_TRUE(b.IsOn());
}

TEST_F(ToggleTest, SwitchKnobSlidesToTheNewSide) {
    auto& t = root.Add<Toggle>("Switch");
    auto& knob = t.Add<Node>("Knob");
    t.SetKnobPath("Knob");
    t.SetKnobPositions({-30, 0}, {30, 0});
    t.SetSwitchDuration(0.2f);
    EXPECT_EQ(knob.Position(), Vec2(-30, 0));
    // One frame on screen first: a switch set before its first frame jumps instead.
    root.UpdateTree(0.0f);
    Tap(t);
    // Half of the 0.2 seconds has passed, so the knob must be strictly between the two sides.
    root.UpdateTree(0.1f);
    EXPECT_GT(knob.Position().x, -30.0f);
    EXPECT_LT(knob.Position().x, 30.0f);
    root.UpdateTree(0.1f);
    EXPECT_EQ(knob.Position(), Vec2(30, 0));
    // Without notify (restoring a stored switch) the knob moves as well.
    t.SetIsOnWithoutNotify(false);
    // Five steps of 0.05 make 0.25 seconds, a little more than the slide takes.
    for (int i = 0; i < 5; ++i) root.UpdateTree(0.05f);
    EXPECT_EQ(knob.Position(), Vec2(-30, 0));
}

}  // namespace
}  // namespace pellino::engine
