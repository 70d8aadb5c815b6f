/*
 * Builds a small scene in a headless harness, sends it pointer, wheel and key input, and checks
 * which node hears about it. The node classes at the top do little but count or record their
 * callbacks, so a test reads routing decisions from plain fields. The fixture registers those
 * classes, builds one shared layout from JSON before each test, and offers helpers to look up
 * nodes and queue pointer events. Queued events take effect when the harness runs a frame, so
 * tests push events first, then call Frame, then check the counts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SceneHarness.h"
#include "TempAssets.h"
#include "engine/Engine.h"
#include "engine/scene/InputHandlers.h"
#include "engine/widgets/Image.h"

namespace pellino::engine {
namespace {

using testing::BlankSceneAssets;
using testing::SceneHarness;

class ClickCounter : public Node {
public:
    ClickCounter() { SetRaycastTarget(true); }
    std::string_view TypeName() const override { return "ClickCounter"; }
    // Presses still go through the base handler after being counted, while the up and click
    // overrides replace theirs entirely.
    void OnPointerDown(const PointerEvent& e) override {
        ++downs;
        Node::OnPointerDown(e);
    }
    void OnPointerUp(const PointerEvent&) override { ++ups; }
    void OnPointerClick(const PointerEvent&) override { ++clicks; }
    int downs = 0, ups = 0, clicks = 0;
};

class ClipPanel : public Node {
public:
    bool ClipsChildren() const override { return true; }
};

class FocusBox : public Node, public Focusable {
public:
    FocusBox() { SetRaycastTarget(true); }
    std::string_view TypeName() const override { return "FocusBox"; }
    void OnFocusGained() override { ++gained; }
    void OnFocusLost() override { ++lost; }
    // The return value says whether the key was used. Backspace on empty text, Tab and Escape all
    // return false, which the focus and back key tests rely on to let the key travel further.
    bool OnKeyDown(const InputEvent& e) override {
        if (e.key == Key::Backspace && !text.empty()) {
            text.pop_back();
            return true;
        }
        return false;
    }
    void OnTextInput(std::string_view t) override { text += t; }
    std::string text;
    int gained = 0, lost = 0;
};

class DragPanel : public Node, public DragHandler {
public:
    DragPanel() { SetRaycastTarget(true); }
    std::string_view TypeName() const override { return "DragPanel"; }
    void OnBeginDrag(const PointerEvent&) override { ++begins; }
    // Adds up the separate deltas, so the sum can be compared with the pointer's whole travel.
    void OnDrag(const PointerEvent&, Vec2 d) override { total += d; }
    void OnEndDrag(const PointerEvent&) override { ++ends; }
    void OnScroll(Vec2, float steps) override { scrolled += steps; }
    int begins = 0, ends = 0;
    Vec2 total;
    float scrolled = 0;
};

class InputRoutingTest : public ::testing::Test {
protected:
    InputRoutingTest() : h(Options()) {}
    // Static because it runs while the harness member is still being constructed. The registered
    // names must match the "type" values in the layout below.
    static SceneHarness::Options Options() {
        SceneHarness::Options o;
        o.assetDir = BlankSceneAssets();
        o.registerTypes = [](TypeRegistry& t) {
            t.Register<ClickCounter>("ClickCounter");
            t.Register<ClipPanel>("ClipPanel");
            t.Register<FocusBox>("FocusBox");
            t.Register<DragPanel>("DragPanel");
        };
        return o;
    }
    void SetUp() override {
        // The scene must be loaded before the layout is built under its root. A fatal failure in
        // SetUp skips the test body, so tests may use the nodes without checking again.
        ASSERT_TRUE(h.LoadBlank());
        // Positions are offsets from the parent's centre with y growing downwards, and later
        // siblings lie on top. On the 1080 by 1920 canvas "Under" covers x 340..740 and "Over"
        // 440..840, so x = 590 hits both and x = 390 only "Under". Moving or reordering an entry
        // changes what the fixed click points in the tests hit.
        const auto layout = nlohmann::json::parse(R"({"name":"Test","stretch":true,"children":[
            {"type":"ClickCounter","name":"Under","pos":[0,0],"size":[400,400]},
            {"type":"ClickCounter","name":"Over","pos":[100,0],"size":[400,400],
             "children":[{"type":"Image","name":"Icon","size":[100,100],"pos":[100,0]},
                         {"type":"Image","name":"Ghost","size":[100,100],"pos":[-100,0],"raycastTarget":false}]},
            {"type":"ClickCounter","name":"Disabled","pos":[0,600],"size":[200,200],"interactable":false},
            {"type":"ClickCounter","name":"BehindClip","pos":[250,-600],"size":[100,100]},
            {"type":"ClipPanel","name":"Clip","pos":[0,-600],"size":[200,200],
             "children":[{"type":"ClickCounter","name":"Clipped","pos":[150,0],"size":[200,200]}]},
            {"type":"FocusBox","name":"FieldA","pos":[-300,800],"size":[200,80]},
            {"type":"FocusBox","name":"FieldB","pos":[300,800],"size":[200,80]},
            {"type":"DragPanel","name":"List","pos":[-300,-300],"size":[300,300],
             "children":[{"type":"ClickCounter","name":"Row","size":[300,100]}]}
        ]})");
        std::vector<std::string> errors;
        root = h.Scenes().BuildFromJson(layout, *h.Scenes().SceneRoot(), "test layout", &errors);
        ASSERT_TRUE(root) << (errors.empty() ? "" : errors.front());
    }
    template <class T>
    T& Get(const char* name) {
        // The result is dereferenced at once, so the name must belong to a node of type T in the
        // layout.
        return *h.FindAs<T>(name);
    }
    Vec2 Centre() const { return {540, 960}; }
    // Takes canvas units but sends window pixels: at the default half scale, canvas (390, 960)
    // becomes (195, 480). It only queues the event.
    void Pointer(InputEvent::Kind kind, Vec2 canvas) {
        InputEvent e;
        e.kind = kind;
        e.position = h.GetCanvas().CanvasToPixels(canvas);
        h.Backend().PushEvent(e);
    }

    SceneHarness h;
    Node* root = nullptr;
};

TEST_F(InputRoutingTest, TheTopmostTargetGetsTheClick) {
    // Both overlap at x = 540..740; "Over" is the later sibling and wins.
    h.ClickAt(Centre() + Vec2{50, 0});
    EXPECT_EQ(Get<ClickCounter>("Over").clicks, 1);
    EXPECT_EQ(Get<ClickCounter>("Under").clicks, 0);
    // Only "Under" is there.
    h.ClickAt(Centre() + Vec2{-150, 0});
    EXPECT_EQ(Get<ClickCounter>("Under").clicks, 1);
    EXPECT_EQ(Get<ClickCounter>("Over").clicks, 1);
}

TEST_F(InputRoutingTest, PlainPicturesPassTheEventToTheirOwner) {
    // The icon image is a raycast target inside "Over": the click is Over's.
    EXPECT_EQ(h.Scenes().RaycastAt(Centre() + Vec2{200, 0})->Name(), "Icon");
    EXPECT_TRUE(h.Click("Icon"));
    EXPECT_EQ(Get<ClickCounter>("Over").clicks, 1);
    // A picture that is no raycast target is looked through.
    EXPECT_EQ(h.Scenes().RaycastAt(Centre())->Name(), "Over");
}

TEST_F(InputRoutingTest, NotInteractableBlocksButReceivesNothing) {
    h.ClickAt(Centre() + Vec2{0, 600});
    auto& d = Get<ClickCounter>("Disabled");
    EXPECT_EQ(d.downs + d.clicks, 0);
    // The node is still found as the receiver at this point, so the zero counts come from its not
    // being interactable and not from a missed hit.
    EXPECT_EQ(h.Scenes().ReceiverAt(Centre() + Vec2{0, 600}), &d);
}

TEST_F(InputRoutingTest, ClippingParentsHideWhatIsOutsideThem) {
    // "Clipped" is drawn above "BehindClip" but pokes out of its clipping
    // parent there: the part outside the clip is not hit.
    h.ClickAt(Centre() + Vec2{230, -600});
    // The click is at x = 770. "Clipped" spans 590..790 but its parent ends at 640, while
    // "BehindClip" spans 740..840.
    EXPECT_EQ(Get<ClickCounter>("Clipped").clicks, 0);
    EXPECT_EQ(Get<ClickCounter>("BehindClip").clicks, 1);
    // Inside the clip it is reachable.
    h.ClickAt(Centre() + Vec2{80, -600});
    EXPECT_EQ(Get<ClickCounter>("Clipped").clicks, 1);
}

TEST_F(InputRoutingTest, PressCapturesThePointerAndAClickNeedsUpOnTheSameNode) {
    auto& under = Get<ClickCounter>("Under");
    Pointer(InputEvent::Kind::PointerDown, Centre() + Vec2{-150, 0});
    // The press gets its own frame so that it can be checked before the release is queued.
    h.Frame();
    EXPECT_EQ(under.downs, 1);
    // Released far away: the pressed node hears the up, but no click.
    Pointer(InputEvent::Kind::PointerUp, {50, 50});
    h.Frame();
    EXPECT_EQ(under.ups, 1);
    EXPECT_EQ(under.clicks, 0);
    // A hidden node gets nothing.
    under.SetActive(false);
    h.ClickAt(Centre() + Vec2{-150, 0});
    // Still 1 from the first press, so the click on the hidden node added nothing.
    EXPECT_EQ(under.downs, 1);
}

TEST_F(InputRoutingTest, DragGoesToTheNearestDragHandlerAndCancelsTheClick) {
    auto& row = Get<ClickCounter>("Row");
    auto& list = Get<DragPanel>("List");
    const Vec2 start = h.CenterOf(row);
    Pointer(InputEvent::Kind::PointerDown, start);
    Pointer(InputEvent::Kind::PointerMove, start + Vec2{0, 5});  // under the threshold
    Pointer(InputEvent::Kind::PointerMove, start + Vec2{0, 40});
    Pointer(InputEvent::Kind::PointerMove, start + Vec2{0, 60});
    Pointer(InputEvent::Kind::PointerUp, start + Vec2{0, 60});
    h.Frame();
    EXPECT_EQ(list.begins, 1);
    EXPECT_EQ(list.ends, 1);
    // The full 60 is expected, so the first 5 units, moved before the drag began, must be part of
    // the reported deltas.
    EXPECT_NEAR(list.total.y, 60, 0.01);
    EXPECT_EQ(row.downs, 1);
    EXPECT_EQ(row.ups, 1);
    EXPECT_EQ(row.clicks, 0);
    // A small wobble is still a click.
    Pointer(InputEvent::Kind::PointerDown, start);
    Pointer(InputEvent::Kind::PointerMove, start + Vec2{3, 3});
    Pointer(InputEvent::Kind::PointerUp, start + Vec2{3, 3});
    h.Frame();
    EXPECT_EQ(row.clicks, 1);
    // The wheel scrolls the list under the pointer.
    InputEvent wheel;
    wheel.kind = InputEvent::Kind::Wheel;
    wheel.wheel = -2;
    // The event carries no position. The last release left the pointer at start plus (3, 3), which
    // is over the list.
    h.Backend().PushEvent(wheel);
    h.Frame();
    EXPECT_FLOAT_EQ(list.scrolled, -2);
}

TEST_F(InputRoutingTest, KeyboardGoesToTheFocusedField) {
    auto& a = Get<FocusBox>("FieldA");
    auto& b = Get<FocusBox>("FieldB");
    ASSERT_TRUE(h.Click("FieldA"));
    EXPECT_EQ(h.Scenes().Focused(), &a);
    EXPECT_TRUE(h.Backend().TextInputActive());
    h.TypeText("98ab");
    h.PressKey(Key::Backspace);
    EXPECT_EQ(a.text, "98a");
    // Tab moves the focus on; typing follows it.
    h.PressKey(Key::Tab);
    // "FieldA" does not use Tab, and "FieldB" is the next focusable node in the layout.
    EXPECT_EQ(h.Scenes().Focused(), &b);
    EXPECT_EQ(a.lost, 1);
    h.TypeText("x");
    EXPECT_EQ(b.text, "x");
    // A press elsewhere clears the focus and the text entry.
    h.ClickAt({20, 20});
    EXPECT_EQ(h.Scenes().Focused(), nullptr);
    EXPECT_FALSE(h.Backend().TextInputActive());
    h.TypeText("lost");
    EXPECT_EQ(b.text, "x");
    // A focused node that is destroyed lets go of the focus.
    ASSERT_TRUE(h.Click("FieldA"));
    // The reference must not be used after this, so the checks below ask the scene and the backend
    // instead.
    a.Destroy();
    h.Frame();
    h.Frame();
    EXPECT_EQ(h.Scenes().Focused(), nullptr);
    EXPECT_FALSE(h.Backend().TextInputActive());
}

TEST_F(InputRoutingTest, EscapeIsTheBackKey) {
    int backs = 0;
    const auto id = h.GetEngine().AddBackKeyListener([&] {
        ++backs;
        return true;
    });
    h.PressKey(Key::Escape);
    h.PressKey(Key::Back);
    EXPECT_EQ(backs, 2);
    // A focused field that does not use Escape passes it on.
    ASSERT_TRUE(h.Click("FieldA"));
    h.PressKey(Key::Escape);
    EXPECT_EQ(backs, 3);
    // The listener captures a local by reference and the engine outlives this test body, so it has
    // to be removed before the local goes away.
    h.GetEngine().RemoveBackKeyListener(id);
}

TEST_F(InputRoutingTest, ScaleFactorRelaysOutTheCanvas) {
    const Vec2 before = h.GetCanvas().CanvasToPixels(Centre());
    EXPECT_EQ(before, Vec2(270, 480));
    h.Scenes().SetScaleFactor(2.0f);
    // A factor of 2 halves the logical canvas from 1080 by 1920 to 540 by 960. No frame runs in
    // between, so the new layout must be in place when the call returns.
    EXPECT_EQ(h.Scenes().SceneRoot()->Size(), Vec2(540, 960));
    // Stretched nodes follow the logical canvas.
    EXPECT_EQ(root->Size(), Vec2(540, 960));
}

}  // namespace
}  // namespace pellino::engine
