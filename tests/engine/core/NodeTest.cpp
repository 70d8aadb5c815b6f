/*
 * Checks the node tree: lookup, sibling order, reparenting, cloning, activity hooks, the per-frame
 * walk, destruction, alpha and anchor layout. A parent owns its children, so Add hands back a
 * reference, while Clone and DetachChild hand back an owning pointer to a tree without a parent.
 * Tests that call Destroy create an Engine first, because it frees the marked nodes at the end of
 * a frame; the other tests use nodes alone. Handles are the means of asking whether a node still
 * exists once it may have been freed.
 */
#include "engine/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/Scheduler.h"
#include "engine/Tween.h"

namespace pellino::engine {
namespace {

// Records activity and start hooks in one shared log.
class Probe : public Node {
public:
    // The log is held by plain pointer and shared with clones, so it must outlive every hook call
    // of the node.
    Probe(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
    std::string_view TypeName() const override { return "Probe"; }
    int value = 0;

protected:
    void OnEnable() override { log_->push_back("enable " + Name()); }
    void OnDisable() override { log_->push_back("disable " + Name()); }
    void Start() override { log_->push_back("start " + Name()); }
    // Copies this one node without its children; Clone takes care of the subtree. A subclass with
    // its own fields overrides this to create its own type, lets CopyNodeStateTo fill in the base
    // state, and then copies what it added.
    std::unique_ptr<Node> CloneSelf() const override {
        auto copy = std::make_unique<Probe>(Name(), log_);
        CopyNodeStateTo(*copy);
        copy->value = value;
        return copy;
    }

private:
    std::vector<std::string>* log_;
};

TEST(NodeHierarchy, FindWalksPathsAndDeepSearchIsDepthFirst) {
    Node root("root");
    Node& a = root.Add<Node>("A");
    Node& b = a.Add<Node>("B");
    Node& c = b.Add<Node>("C");
    Node& sibling = root.Add<Node>("C");  // same name, shallower but later in depth-first order
    // Makes C inactive in the hierarchy too, so the lookups below prove that inactive nodes are
    // still found.
    b.SetActive(false);

    EXPECT_EQ(root.Find("A/B/C"), &c);
    EXPECT_EQ(root.Find("A/B"), &b);
    // Empty path segments, doubled or trailing, are skipped.
    EXPECT_EQ(root.Find("A//B/"), &b);
    EXPECT_EQ(root.Find("A/X/C"), nullptr);
    // An empty path finds nothing; it does not mean the node itself.
    EXPECT_EQ(root.Find(""), nullptr);
    // FindChild looks at direct children, so it gets the shallow C and misses the one under A/B.
    EXPECT_EQ(root.FindChild("C"), &sibling);
    // Depth-first, inactive included: A's subtree comes before the later sibling.
    EXPECT_EQ(root.FindDeep("C"), &c);
    EXPECT_EQ(root.FindDeep("nothing"), nullptr);
    EXPECT_EQ(c.Parent(), &b);
}

TEST(NodeHierarchy, SiblingOrderMovesAndClamps) {
    Node root;
    Node& a = root.Add<Node>("a");
    Node& b = root.Add<Node>("b");
    Node& c = root.Add<Node>("c");
    // Joins the child names into one string that shows the order at a glance, starting as "abc".
    auto names = [&root] {
        std::string s;
        for (const auto& n : root.Children()) s += n->Name();
        return s;
    };
    a.SetAsLastSibling();
    EXPECT_EQ(names(), "bca");
    EXPECT_EQ(a.SiblingIndex(), 2);
    c.SetAsFirstSibling();
    EXPECT_EQ(names(), "cba");
    // Out-of-range indices clamp: 99 puts b last ("cba" becomes "cab"), and -5 puts it first
    // ("bca").
    b.SetSiblingIndex(99);
    EXPECT_EQ(names(), "cab");
    b.SetSiblingIndex(-5);
    EXPECT_EQ(names(), "bca");
}

TEST(NodeHierarchy, SetParentKeepsWorldPlacementAndRefusesCycles) {
    Node root;
    Node& left = root.Add<Node>("left");
    left.SetPosition({100, 50});
    left.SetRotation(90);
    left.SetScale(2.0f);
    Node& right = root.Add<Node>("right");
    right.SetPosition({-30, 10});
    right.SetScale(0.5f);
    Node& item = left.Add<Node>("item");
    item.SetPosition({10, 0});
    // Taken before the move as the reference. With left at scale 2 and right at 0.5, item's local
    // scale has to become 4 and its rotation 90 for the world matrix to stay the same. Both
    // parents scale uniformly, so no shear arises that position, rotation and scale could not
    // express.
    const Transform2D before = item.WorldTransform();

    item.SetParent(right, /*keepWorld=*/true);
    EXPECT_EQ(item.Parent(), &right);
    const Transform2D after = item.WorldTransform();
    EXPECT_NEAR(after.tx, before.tx, 1e-3);
    EXPECT_NEAR(after.ty, before.ty, 1e-3);
    EXPECT_NEAR(after.a, before.a, 1e-4);
    EXPECT_NEAR(after.b, before.b, 1e-4);
    EXPECT_NEAR(after.c, before.c, 1e-4);
    EXPECT_NEAR(after.d, before.d, 1e-4);

    // Moving a node under its own descendant would orphan the subtree.
    right.SetParent(item);
    // item now sits under right, so the request would close a loop. It is refused without any
    // change to the tree.
    EXPECT_EQ(right.Parent(), &root);
}

TEST(NodeHierarchy, CloneCopiesSubtreeAndSubclassFieldsButNotListeners) {
    std::vector<std::string> log;
    Node root;
    auto& tmpl = root.Add<Probe>("row", &log);
    tmpl.value = 7;
    tmpl.SetPosition({3, 4});
    tmpl.SetScale({2, 3});
    tmpl.SetRotation(15);
    tmpl.SetSize({40, 20});
    tmpl.SetPivot({0, 1});
    tmpl.SetAlpha(0.5f);
    tmpl.SetRaycastTarget(true);
    tmpl.SetInteractable(false);
    int clicks = 0;
    // The listener captures a counter, so a copied listener would show up as a click when the
    // clone is pressed below.
    tmpl.AddPointerDownListener([&clicks] { ++clicks; });
    Node& label = tmpl.Add<Node>("label");
    // Gives the child a state that differs from the default, which shows that own flags are copied
    // below the top node as well.
    label.SetActive(false);
    label.Add<Node>("icon");

    std::unique_ptr<Node> copy = tmpl.Clone();
    // The cast works because Probe overrides CloneSelf; the type must survive the copy, not just
    // the base state.
    auto* probe = dynamic_cast<Probe*>(copy.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 7);
    EXPECT_EQ(copy->Name(), "row");
    EXPECT_EQ(copy->Position(), (Vec2{3, 4}));
    EXPECT_EQ(copy->Scale(), (Vec2{2, 3}));
    EXPECT_EQ(copy->Rotation(), 15.0f);
    EXPECT_EQ(copy->Size(), (Vec2{40, 20}));
    EXPECT_EQ(copy->Pivot(), (Vec2{0, 1}));
    EXPECT_EQ(copy->Alpha(), 0.5f);
    EXPECT_TRUE(copy->RaycastTarget());
    EXPECT_FALSE(copy->Interactable());
    EXPECT_EQ(copy->Parent(), nullptr);
    ASSERT_NE(copy->Find("label/icon"), nullptr);
    EXPECT_FALSE(copy->Find("label")->ActiveSelf());
    EXPECT_NE(copy->Find("label"), &label);

    copy->OnPointerDown({});
    EXPECT_EQ(clicks, 0);
    tmpl.OnPointerDown({});
    EXPECT_EQ(clicks, 1);

    // The copy has its own life: freeing it leaves the template's handles alone.
    NodeHandle copyHandle = copy->GetHandle();
    NodeHandle tmplHandle = tmpl.GetHandle();
    copy.reset();
    EXPECT_FALSE(copyHandle);
    EXPECT_TRUE(tmplHandle);
}

TEST(NodeHierarchy, ACloneIsEnabledWhenPlacedNotWhenCopied) {
    std::vector<std::string> log;
    Node root("root");
    auto& tmpl = root.Add<Probe>("row", &log);
    tmpl.Add<Probe>("badge", &log);
    // Drops the enable entries from building the template, so whatever is logged next comes from
    // the clone.
    log.clear();
    std::unique_ptr<Node> copy = tmpl.Clone();
    EXPECT_TRUE(log.empty());
    // Placing the clone under an active parent fires the hooks that copying held back, parent
    // before child.
    Node& placed = root.AddChild(std::move(copy));
    EXPECT_EQ(log, (std::vector<std::string>{"enable row", "enable badge"}));
    EXPECT_EQ(placed.Find("badge")->Parent(), &placed);
}

TEST(NodeLifetime, HandlesEmptyWhenTheNodeIsFreedIncludingChildren) {
    auto root = std::make_unique<Node>("root");
    std::vector<std::string> log;
    auto& probe = root->Add<Probe>("p", &log);
    Node& child = probe.Add<Node>("child");
    NodeHandle h = child.GetHandle();
    Handle<Probe> typed = probe.GetHandleAs<Probe>();
    // child is a plain Node, so asking for a Probe handle gives an empty one instead of a wrongly
    // typed pointer.
    Handle<Probe> wrongType = child.GetHandleAs<Probe>();
    EXPECT_EQ(h.Get(), &child);
    EXPECT_EQ(typed.Get(), &probe);
    EXPECT_FALSE(wrongType);
    EXPECT_EQ(root->GetHandle().Cast<Probe>().Get(), nullptr);
    EXPECT_EQ(probe.GetHandle().Cast<Probe>().Get(), &probe);
    root.reset();
    EXPECT_FALSE(h);
    EXPECT_FALSE(typed);
    // After the node is freed, the arrow operator gives null and not a dangling address, so
    // callers must test the handle before using it.
    EXPECT_EQ(typed.operator->(), nullptr);
}

TEST(NodeActivity, EnableAndDisableFollowTheHierarchy) {
    std::vector<std::string> log;
    Node root("root");
    auto& parent = root.Add<Probe>("parent", &log);
    auto& child = parent.Add<Probe>("child", &log);
    // Add enables at once when the parent is active in the hierarchy, with no need for a frame or
    // an engine.
    EXPECT_EQ(log, (std::vector<std::string>{"enable parent", "enable child"}));
    log.clear();

    child.SetActive(false);
    parent.SetActive(false);
    // Only the parent was still active in the hierarchy.
    EXPECT_EQ(log, (std::vector<std::string>{"disable child", "disable parent"}));
    log.clear();

    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"enable parent"}));
    // The child's own flag is still off, so switching the parent back on neither enables it nor
    // makes it active in the hierarchy.
    EXPECT_FALSE(child.ActiveInHierarchy());
    log.clear();

    child.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"enable child"}));
    log.clear();

    // Adding an active node under an inactive parent does not enable it.
    parent.SetActive(false);
    log.clear();
    auto& late = parent.Add<Probe>("late", &log);
    EXPECT_TRUE(log.empty());
    parent.SetActive(true);
    // The hooks go from the parent down, then through the children in sibling order; late gets its
    // first enable here.
    EXPECT_EQ(log, (std::vector<std::string>{"enable parent", "enable child", "enable late"}));
    EXPECT_TRUE(late.ActiveInHierarchy());
    log.clear();

    // Deactivating a root reaches its whole active subtree.
    root.SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"disable parent", "disable child", "disable late"}));
}

TEST(NodeActivity, UpdateTreeStartsOnceAndSkipsInactiveAndDestroyed) {
    Engine engine;
    std::vector<std::string> log;
    // The onUpdate hook lets a node change the tree in the middle of a walk.
    struct Counter : Node {
        using Node::Node;
        int updates = 0;
        std::function<void()> onUpdate;
        void Update(float) override {
            ++updates;
            if (onUpdate) onUpdate();
        }
    };
    Node root("root");
    auto& a = root.Add<Counter>("a");
    auto& b = root.Add<Counter>("b");
    auto& off = root.Add<Counter>("off");
    auto& p = root.Add<Probe>("p", &log);
    off.SetActive(false);
    // a comes before b in sibling order, so b is already marked when the walk reaches it. No
    // engine frame runs in this test, so b is not freed and its counter can still be read
    // afterwards.
    a.onUpdate = [&b] { b.Destroy(); };

    root.UpdateTree(0.016f);
    root.UpdateTree(0.016f);
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(b.updates, 0);  // destroyed by a before its turn
    EXPECT_EQ(off.updates, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start p"), 1);
    EXPECT_TRUE(p.Started());
}

// Walks skip subtrees with nothing left to do (all started, no Update of
// their own); these are the moves that must not leave an updating node or an
// unstarted one behind.
TEST(NodeActivity, UpdateTreeReachesUpdatersAndNewNodesBelowIdleSubtrees) {
    Engine engine;
    std::vector<std::string> log;
    struct Counter : Node {
        using Node::Node;
        int updates = 0;
        void Update(float) override { ++updates; }
    };
    // Declares no Update itself; the walk must recognise an inherited one too.
    struct Derived : Counter {
        using Counter::Counter;  // inherits the Update of its base
    };
    Node root("root");
    Node& idle = root.Add<Node>("idle");
    Node& deep = idle.Add<Node>("g1").Add<Node>("g2");
    root.UpdateTree(0.1f);  // everything started, nothing updates
    // WalkPending counts the nodes in the subtree, itself included, that are still unstarted or
    // have an Update. At zero the walk can skip the whole subtree.
    EXPECT_EQ(root.WalkPending(), 0u);

    // Added deep under an idle subtree: started once, then updated each frame.
    auto& counter = deep.Add<Counter>("counter");
    auto& derived = deep.Add<Derived>("derived");
    deep.Add<Probe>("probe", &log);
    root.UpdateTree(0.1f);
    root.UpdateTree(0.1f);
    EXPECT_EQ(counter.updates, 2);
    EXPECT_EQ(derived.updates, 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start probe"), 1);
    // counter and derived remain; the probe dropped out of the count once it had started.
    EXPECT_EQ(root.WalkPending(), 2u);

    // Moved under another idle parent: still updated; the old branch goes idle.
    Node& other = root.Add<Node>("other");
    // The count must leave g2, g1 and idle and be added to other, while root's total stays the
    // same.
    counter.SetParent(other);
    derived.Destroy();
    engine.Frame(0.0f);  // frees derived
    root.UpdateTree(0.1f);
    // Frame does not walk this root, so the third update comes from the explicit UpdateTree call.
    EXPECT_EQ(counter.updates, 3);
    EXPECT_EQ(idle.WalkPending(), 0u);
    EXPECT_EQ(root.WalkPending(), 1u);

    // A detached subtree takes its count along; a clone of it starts afresh.
    std::unique_ptr<Node> away = root.DetachChild(other);
    EXPECT_EQ(root.WalkPending(), 0u);
    // Only counter is left in this branch, since other itself was started by the last walk.
    EXPECT_EQ(away->WalkPending(), 1u);
    std::unique_ptr<Node> copy = idle.Clone();
    EXPECT_EQ(copy->WalkPending(), 4u);  // idle, g1, g2, probe: none started
    root.AddChild(std::move(copy));
    root.UpdateTree(0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start probe"), 2);
    EXPECT_EQ(root.WalkPending(), 0u);
}

TEST(NodeLifetime, DestroyIsDeferredAndEndsEverythingBoundToTheSubtree) {
    Engine engine;
    std::vector<std::string> log;
    Node root("root");
    auto& panel = root.Add<Probe>("panel", &log);
    auto& inner = panel.Add<Probe>("inner", &log);
    inner.SetPosition({0, 0});
    int fired = 0;
    bool completed = false;
    panel.Invoke("late", 0.5f, [&fired] { ++fired; });
    inner.InvokeRepeating("tick", 0.1f, 0.1f, [&fired] { ++fired; });
    Tween::Move(inner, {100, 0}, 1.0f).OnComplete([&completed] { completed = true; });
    // The destructor clears the flag, which shows when the coroutine frame holding this local is
    // freed.
    struct Flag {
        bool* alive;
        ~Flag() { *alive = false; }
    };
    bool routineAlive = true;
    bool routineRanOn = false;
    // The pointers are passed as parameters because those are copied into the coroutine frame.
    // Captures would live in the temporary lambda, which is gone before the routine resumes.
    inner.StartRoutine([](bool* alive, bool* ranOn) -> Routine {
        Flag f{alive};
        co_await Wait(0.3f);
        *ranOn = true;
    }(&routineAlive, &routineRanOn));
    NodeHandle panelHandle = panel.GetHandle();
    NodeHandle innerHandle = inner.GetHandle();
    log.clear();

    // Cancels the calls, tweens and routines of the whole subtree immediately; only freeing the
    // nodes is put off. That is why panel and inner may still be used by reference until the frame
    // below.
    panel.Destroy();
    // Still there until the frame ends, but marked and silent.
    EXPECT_TRUE(panelHandle);
    EXPECT_TRUE(panel.IsDestroyed());
    EXPECT_TRUE(inner.IsDestroyed());
    EXPECT_EQ(root.ChildCount(), 1u);
    EXPECT_FALSE(panel.IsInvoking("late"));
    EXPECT_FALSE(inner.IsInvoking("tick"));
    EXPECT_FALSE(engine.Tweens().IsTweening(inner));
    EXPECT_FALSE(routineAlive);  // frame freed with its locals

    // One second covers every delay set above (0.1, 0.3, 0.5 and 1.0 s), so anything not cancelled
    // would have shown itself. From here on only the handles may be asked about the nodes.
    engine.Frame(1.0f);
    EXPECT_FALSE(panelHandle);
    EXPECT_FALSE(innerHandle);
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(routineRanOn);
    EXPECT_EQ(log, (std::vector<std::string>{"disable panel", "disable inner"}));
}

TEST(NodeLifetime, WorkStartedOnADyingNodeIsIgnored) {
    Engine engine;
    Node root;
    Node& n = root.Add<Node>("n");
    n.Destroy();
    int fired = 0;
    n.Invoke("x", 0.1f, [&fired] { ++fired; });
    // A routine's first step normally runs inside StartRoutine, so the node has to refuse it
    // before that step. Otherwise the increment would happen at once, whatever was cancelled
    // later.
    RoutineHandle r = n.StartRoutine([](int* f) -> Routine {
        ++*f;
        co_return;
    }(&fired));
    EXPECT_FALSE(r.Valid());
    engine.AdvanceBy(1.0);
    EXPECT_EQ(fired, 0);
}

TEST(NodeAppearance, EffectiveAlphaMultipliesDownTheTree) {
    Node root;
    root.SetAlpha(0.5f);
    Node& a = root.Add<Node>();
    a.SetAlpha(0.5f);
    Node& b = a.Add<Node>();
    // 0.5 * 0.5 * 1.0 = 0.25; b's own alpha is left untouched.
    EXPECT_FLOAT_EQ(b.EffectiveAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(b.Alpha(), 1.0f);
}

TEST(NodeLayout, AnchorsPlaceAndStretchChildren) {
    Node parent;
    parent.SetSize({400, 200});
    parent.SetPivot({0.5f, 0.5f});  // rect -200..200, -100..100

    Node& stretched = parent.Add<Node>("stretched");
    stretched.SetPivot({0, 0});
    // With anchors spanning both axes, the last two arguments are insets from the near and far
    // edges. Width is 400 - 10 - 30 = 360 and height 200 - 20 - 40 = 140. With the pivot at its
    // corner, the node sits at -200 + 10 = -190 and -100 + 20 = -80.
    stretched.SetAnchors({0, 0}, {1, 1}, {10, 20}, {30, 40});
    EXPECT_EQ(stretched.Size(), (Vec2{360, 140}));
    EXPECT_EQ(stretched.Position(), (Vec2{-190, -80}));

    Node& corner = parent.Add<Node>("corner");
    corner.SetSize({50, 50});
    // Equal anchors fix a point and keep the size: the corner (200, -100) plus the offset gives
    // (175, -75). Y grows downwards, so anchor y = 0 is the top edge.
    corner.SetAnchors({1, 0}, {1, 0}, {-25, 25});  // top-right, inset by half its size
    EXPECT_EQ(corner.Position(), (Vec2{175, -75}));
    EXPECT_EQ(corner.Size(), (Vec2{50, 50}));

    // Stretching horizontally only; vertical position stays anchored.
    Node& bar = parent.Add<Node>("bar");
    bar.SetSize({10, 30});
    // Each axis is treated on its own. X spans the parent with no insets, giving width 400; y is
    // fixed to the bottom edge, 100 - 15 = 85, and keeps the height of 30.
    bar.SetAnchors({0, 1}, {1, 1}, {0, -15}, {0, 0});
    EXPECT_EQ(bar.Size(), (Vec2{400, 30}));
    EXPECT_EQ(bar.Position(), (Vec2{0, 85}));

    Node& grandchild = stretched.Add<Node>("grand");
    grandchild.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});

    parent.SetSize({800, 400});
    // Offsets stay constant while the parent grows. Stretched becomes 800 - 40 by 400 - 60, the
    // corner moves to (400 - 25, -200 + 25), and the bar to 200 - 15 = 185.
    parent.ApplyAnchors();
    EXPECT_EQ(stretched.Size(), (Vec2{760, 340}));
    EXPECT_EQ(corner.Position(), (Vec2{375, -175}));
    EXPECT_EQ(bar.Position(), (Vec2{0, 185}));
    // The pass reaches the whole subtree: the grandchild follows the new size.
    EXPECT_EQ(grandchild.Position(), (Vec2{380, 170}));
    EXPECT_EQ(grandchild.Position(), stretched.LocalRect().Center());

    // Replaces the offset from the anchor point and takes effect without another ApplyAnchors:
    // (400 - 100, -200 + 100).
    corner.SetAnchoredPosition({-100, 100});
    EXPECT_EQ(corner.Position(), (Vec2{300, -100}));
}

}  // namespace
}  // namespace pellino::engine
