/*
 * Runs the node tree for the engine: it swaps scenes, instantiates templates, routes input, moves
 * the focus and draws. Everything hangs under canvasRoot_, with the scene first and the persistent
 * node after it, so persistent content is drawn later and hit first. Pointer positions become
 * canvas units, a raycast picks the front node, and the press state carries a down through to its
 * drag or click. Nodes remembered between events are held as handles and looked up again. A load
 * asked for during a frame waits for EndOfFrame, and a new tree is built completely before the old
 * one goes.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <typeinfo>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/InputHandlers.h"
#include "engine/scene/LayoutJson.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {

namespace {
// Constructor and destructor keep this as a chain: a newer manager takes over and gives the place
// back to previous_ when it ends.
SceneManager* g_instance = nullptr;

// Plain building blocks have no pointer behaviour of their own: events that
// hit them go on to the nearest ancestor of another class.
bool IsPlain(const Node& n) {
    // Compares the exact class, so a subclass of Image or Text is not plain. A dynamic_cast would
    // lump it with its base and pass its events on.
    const auto& t = typeid(n);
    return t == typeid(Node) || t == typeid(Image) || t == typeid(Text);
}

// The search starts at n itself, so a node that has the interface wins over its ancestors.
template <class T>
T* NearestOfType(Node* n) {
    for (; n != nullptr; n = n->Parent())
        if (auto* t = dynamic_cast<T*>(n)) return t;
    return nullptr;
}

// The name becomes part of a file path under screens/, so separators and ".." are turned down
// before any file is read.
bool SafeSceneName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}
}  // namespace

SceneManager& SceneManager::Instance() {
    assert(g_instance && "SceneManager::Instance() before the composition root created it");
    return *g_instance;
}
SceneManager* SceneManager::TryInstance() { return g_instance; }

SceneManager::SceneManager(Engine& engine, Backend& backend, Resources& resources)
    : engine_(engine), backend_(backend), resources_(resources), loader_(types_, resources) {
    previous_ = g_instance;
    g_instance = this;
    if (!resources_.Fonts()) resources_.SetFontService(&backend_.Fonts());
    canvasRoot_ = std::make_unique<Node>("Canvas");
    canvasRoot_->SetPivot({0, 0});
    canvasRoot_->SetPosition({0, 0});
    Node& persistent = canvasRoot_->Add<Node>("DontDestroyOnLoad");
    persistent.SetAnchors({0, 0}, {1, 1});
    persistentRoot_ = &persistent;
    // Forced, because the new root needs its first layout even if the canvas reports no change.
    RefreshLayout(true);
    engine_.SetHooks(this);
}

SceneManager::~SceneManager() {
    if (engine_.Hooks() == this) engine_.SetHooks(nullptr);
    if (textInputOn_) backend_.StopTextInput();
    // The tree goes while g_instance is still set, so nodes being destroyed can still reach the
    // manager.
    canvasRoot_.reset();
    if (g_instance == this) g_instance = previous_;
}

void SceneManager::SetScaleFactor(float factor) {
    if (canvas_.SetScaleFactor(factor)) LayoutRoots();
}

// ---------------------------------------------------------------- scenes

Node* SceneManager::SceneRoot() const { return sceneRoot_.Get(); }

void SceneManager::LoadScene(std::string name) {
    // Swapping now would free nodes the frame is still walking. A second call in the same frame
    // replaces the first, so the last name wins.
    if (engine_.InFrame()) {
        pendingLoad_ = std::move(name);
        return;
    }
    LoadSceneNow(name);
}

// On failure the scene being shown stays untouched, and the errors are returned, logged and kept
// in lastErrors_.
LoadResult SceneManager::LoadSceneNow(const std::string& name) {
    LoadResult result;
    const std::string file = name + ".json";
    LoadContext ctx("screens/" + file);
    std::unique_ptr<Node> root;
    if (!SafeSceneName(name))
        ctx.AddError("not a scene name");
    else
        root = loader_.BuildFile(file, ctx);
    if (!root || !ctx.Ok()) {
        root.reset();  // before the context: stand-ins may be referenced by it
        result.errors = ctx.Errors();
        lastErrors_ = result.errors;
        for (const auto& e : result.errors) spdlog::error("SceneManager::LoadScene::{}", e);
        return result;
    }
    // BuildFile has already cached this file, so nothing is parsed twice. A scene without a
    // "letterbox" member keeps the colour set before it.
    if (const nlohmann::json* j = loader_.ReadLayout(file, ctx)) {
        Color c;
        if (layout::Read(*j, "letterbox", c)) canvas_.SetLetterboxColor(c);
    }

    ShowScene(std::move(root), name);
    result.ok = true;
    return result;
}

LoadResult SceneManager::LoadSceneFromLayout(const std::string& name, const nlohmann::json& layoutJson) {
    LoadResult result;
    LoadContext ctx(name);
    Node staging("Staging");
    staging.SetActive(false);
    Node* built = loader_.Build(layoutJson, staging, ctx);
    if (!built || !ctx.Ok()) {
        result.errors = ctx.Errors();
        lastErrors_ = result.errors;
        return result;
    }
    ShowScene(staging.DetachChild(*built), name);
    result.ok = true;
    return result;
}

void SceneManager::ShowScene(std::unique_ptr<Node> root, const std::string& name) {
    if (Node* old = sceneRoot_.Get()) {
        // Controllers unsubscribe in OnDisable; their timers and tweens end
        // with Destroy; the memory goes now so nothing of the old scene is
        // drawn or updated again.
        old->SetActive(false);
        old->Destroy();
        std::unique_ptr<Node> owned = canvasRoot_->DetachChild(*old);
        owned.reset();
    }
    // The press belonged to the old scene. With pointerDown_ off, the release that follows is
    // ignored and cannot click something in the new one.
    pressed_.Reset();
    pressHit_.Reset();
    dragging_.Reset();
    pointerDown_ = false;
    // The focus handle is empty when its node went with the old scene; this call then turns text
    // entry off. A focused node that is still there, such as a persistent one, keeps the focus.
    if (!focus_) SetFocus(nullptr);

    root->SetAnchors({0, 0}, {1, 1});
    Node& attached = canvasRoot_->AddChild(std::move(root));
    // Index 0 puts the scene before the persistent node. Later siblings are drawn later and asked
    // first by the raycast, so persistent content stays in front.
    attached.SetSiblingIndex(0);
    sceneRoot_ = attached.GetHandle();
    sceneName_ = name;
    lastErrors_.clear();
    LayoutRoots();

    // Walks a copy, so a listener may add or remove listeners. One removed during the walk is
    // still called this time.
    auto listeners = loadedListeners_;
    for (auto& [id, fn] : listeners)
        if (fn) fn(name);
}

void SceneManager::DontDestroyOnLoad(Node& node) {
    // Only direct children are skipped; a node deeper under the persistent root is lifted up to
    // it.
    if (&node == persistentRoot_ || node.Parent() == persistentRoot_) return;
    node.SetParent(*persistentRoot_, true);
}

SceneManager::ListenerId SceneManager::AddSceneLoadedListener(std::function<void(const std::string&)> fn) {
    const ListenerId id = nextListener_++;
    loadedListeners_.emplace_back(id, std::move(fn));
    return id;
}

void SceneManager::RemoveSceneLoadedListener(ListenerId id) {
    std::erase_if(loadedListeners_, [id](const auto& p) { return p.first == id; });
}

// ---------------------------------------------------------------- templates

Node* SceneManager::Instantiate(std::string_view prefabPath, Node& parent) {
    const std::string file = "prefabs/" + std::string(prefabPath) + ".json";
    LoadContext ctx("screens/" + file);
    std::unique_ptr<Node> root = loader_.BuildFile(file, ctx);
    if (!root || !ctx.Ok()) {
        root.reset();
        for (const auto& e : ctx.Errors()) spdlog::error("SceneManager::Instantiate::{}", e);
        return nullptr;
    }
    Node& attached = parent.AddChild(std::move(root));
    // The tree was laid out under the staging node, so the root is fitted to its real parent first
    // and its content after it.
    attached.ApplyOwnAnchors();
    attached.ApplyAnchors();
    return &attached;
}

Node* SceneManager::BuildFromJson(const nlohmann::json& layoutJson, Node& parent, std::string fileLabel,
                                  std::vector<std::string>* errors) {
    LoadContext ctx(std::move(fileLabel));
    Node staging("Staging");
    staging.SetActive(false);
    Node* built = loader_.Build(layoutJson, staging, ctx);
    // Replaces what the caller's list held, on success too, where it ends up empty.
    if (errors) *errors = ctx.Errors();
    if (!built || !ctx.Ok()) {
        for (const auto& e : ctx.Errors()) spdlog::error("SceneManager::BuildFromJson::{}", e);
        return nullptr;
    }
    Node& attached = parent.AddChild(staging.DetachChild(*built));
    attached.ApplyOwnAnchors();
    attached.ApplyAnchors();
    return &attached;
}

// ---------------------------------------------------------------- layout

void SceneManager::RefreshLayout(bool force) {
    bool changed = canvas_.SetOutputSize(backend_.WindowSize());
    // The setter stands before the || so that it runs even when the size has changed. The other
    // way round, new insets would be skipped.
    changed = canvas_.SetSafeAreaInsets(backend_.SafeAreaInsets()) || changed;
    if (changed || force) LayoutRoots();
}

void SceneManager::LayoutRoots() {
    canvasRoot_->SetSize(canvas_.Size());
    canvasRoot_->ApplyAnchors();
}

// ---------------------------------------------------------------- input

Node* SceneManager::RaycastIn(Node& node, Vec2 point) const {
    if (!node.ActiveSelf() || node.IsDestroyed()) return nullptr;
    // A point outside a clipping node cannot hit its children either, even where they reach beyond
    // its rectangle.
    if (node.ClipsChildren() && !node.HitTest(point)) return nullptr;
    // Goes from the last child to the first, the reverse of the draw order, so the front one
    // answers first. The node itself is asked only when none of its children is hit.
    for (size_t i = node.ChildCount(); i-- > 0;) {
        Node* child = node.ChildAt(i);
        if (!child) continue;
        if (Node* hit = RaycastIn(*child, point)) return hit;
    }
    // Interactable is not asked here, so a greyed-out node still keeps the pointer from what lies
    // behind it.
    if (node.RaycastTarget() && node.HitTest(point) && FadeGroup::BlocksRaycasts(node)) return &node;
    return nullptr;
}

Node* SceneManager::RaycastAt(Vec2 canvasPoint) const { return RaycastIn(*canvasRoot_, canvasPoint); }

Node* SceneManager::ReceiverAt(Vec2 canvasPoint) const {
    Node* hit = RaycastAt(canvasPoint);
    for (Node* n = hit; n != nullptr && n != canvasRoot_.get(); n = n->Parent()) {
        // A plain node also stops the climb when its own pointerDown_ is not empty. If nothing up
        // to the canvas root qualifies, the hit node itself is the receiver.
        if (!IsPlain(*n) || !n->pointerDown_.empty()) return n;
    }
    return hit;
}

void SceneManager::SetFocus(Node* node) {
    Focusable* wanted = node ? dynamic_cast<Focusable*>(node) : nullptr;
    // A node that is not Focusable counts as no node, so passing one clears the focus.
    if (!wanted) node = nullptr;
    Node* current = focus_.Get();
    if (current == node) {
        // Reached when the focused node was freed: the handle is already empty, but text entry is
        // still on.
        if (!node && textInputOn_) {
            backend_.StopTextInput();
            textInputOn_ = false;
        }
        return;
    }
    // Stored before the handlers run, so a handler that calls SetFocus itself starts from the new
    // state and its choice stands.
    focus_ = node ? node->GetHandle() : NodeHandle();
    if (current)
        if (auto* f = dynamic_cast<Focusable*>(current)) f->OnFocusLost();
    // The old node's handler may have moved the focus already.
    if (focus_.Get() != node) return;
    if (wanted) wanted->OnFocusGained();
    const bool wantsText = wanted && focus_.Get() == node && wanted->WantsTextInput();
    // Acts only on a change, so going from one text field to another leaves text entry running
    // without a stop and start.
    if (wantsText && !textInputOn_) backend_.StartTextInput();
    if (!wantsText && textInputOn_) backend_.StopTextInput();
    textInputOn_ = wantsText;
}

void SceneManager::PointerDown(Vec2 canvas, int button) {
    pointerDown_ = true;
    dragStarted_ = false;
    dragging_.Reset();
    pressPoint_ = canvas;
    lastPointer_ = canvas;
    Node* hit = RaycastAt(canvas);
    Node* receiver = ReceiverAt(canvas);
    // Two nodes are remembered: pressHit_ is the front node, where the search for a DragHandler
    // begins, and pressed_ is the receiver that gets the up and the click.
    pressHit_ = hit ? hit->GetHandle() : NodeHandle();

    // The nearest focusable node takes the focus when a press focuses it
    // (a field); a press on a button, or anywhere else, clears it.
    Node* focusTarget = nullptr;
    for (Node* n = hit; n != nullptr; n = n->Parent())
        if (auto* f = dynamic_cast<Focusable*>(n); f && n->Interactable()) {
            if (f->FocusOnPress()) focusTarget = n;
            // The nearest interactable Focusable decides, even when it refuses focus by press.
            // Without the break, pressing a button inside a focusable parent would focus the
            // parent.
            break;
        }
    SetFocus(focusTarget);

    // Checked after SetFocus, whose handlers may have hidden the receiver.
    if (receiver && receiver->Interactable() && receiver->ActiveInHierarchy()) {
        pressed_ = receiver->GetHandle();
        receiver->OnPointerDown(PointerEvent{PointerPhase::Down, canvas, button});
    } else {
        pressed_.Reset();
    }
}

void SceneManager::PointerMove(Vec2 canvas) {
    const Vec2 delta = canvas - lastPointer_;
    // Updated even with no button down, because the wheel is aimed at this position.
    lastPointer_ = canvas;
    if (!pointerDown_) return;
    const PointerEvent e{PointerPhase::Move, canvas, 0};
    // Measured from the press point and not from the last move, so a slow drag in tiny steps
    // passes the threshold too.
    if (!dragStarted_ && (canvas - pressPoint_).Length() > dragThreshold_) {
        // Set even when no DragHandler is found, so a press that wanders off never ends in a
        // click.
        dragStarted_ = true;
        Node* start = pressHit_.Get();
        if (auto* handler = NearestOfType<DragHandler>(start)) {
            dragging_ = dynamic_cast<Node*>(handler)->GetHandle();
            // The drag begins at the press point and its first step covers the whole way from
            // there, so no distance is lost. Pressed at x 100 and moved to 130 past the threshold,
            // the handler gets 30; a move on to 135 gives 5.
            handler->OnBeginDrag(PointerEvent{PointerPhase::Move, pressPoint_, 0});
            // OnBeginDrag may have removed the node or ended the drag, hence the second look at
            // the handle.
            if (dragging_) handler->OnDrag(e, canvas - pressPoint_);
        }
        return;
    }
    if (Node* d = dragging_.Get())
        if (auto* handler = dynamic_cast<DragHandler*>(d)) handler->OnDrag(e, delta);
}

void SceneManager::PointerUp(Vec2 canvas, int button) {
    lastPointer_ = canvas;
    // Also drops the release of a press that a scene change has cancelled.
    if (!pointerDown_) return;
    pointerDown_ = false;
    const PointerEvent e{PointerPhase::Up, canvas, button};
    if (Node* d = dragging_.Get())
        if (auto* handler = dynamic_cast<DragHandler*>(d)) handler->OnEndDrag(e);
    dragging_.Reset();
    Node* pressed = pressed_.Get();
    // Cleared before the handlers run, so whatever they start does not meet leftovers of this
    // press.
    pressed_.Reset();
    pressHit_.Reset();
    if (!pressed) return;
    // The up goes out after a drag as well; only the click is left out.
    pressed->OnPointerUp(e);
    if (dragStarted_) return;
    // The up handler may have destroyed or hidden it.
    if (pressed->IsDestroyed() || !pressed->ActiveInHierarchy()) return;
    // A click needs the release to land on the same receiver, so sliding off a button before
    // letting go cancels it.
    if (ReceiverAt(canvas) == pressed) pressed->OnPointerClick(e);
}

// Tests the box around the four transformed corners against the canvas.
bool SceneManager::CoversCanvas(const Node& node, const Transform2D& w) const {
    const Rect lr = node.LocalRect();
    const Vec2 c[4] = {w.Apply({lr.x, lr.y}), w.Apply({lr.x + lr.w, lr.y}), w.Apply({lr.x + lr.w, lr.y + lr.h}),
                       w.Apply({lr.x, lr.y + lr.h})};
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const Vec2 size = canvas_.Size();
    constexpr float kSlack = 2.0f;  // canvas units
    // With the slack, on a canvas 1000 wide a node from x 1.5 to 998.5 still covers it, while one
    // starting at 3 does not.
    return x0 <= kSlack && y0 <= kSlack && x1 >= size.x - kSlack && y1 >= size.y - kSlack;
}

// Walks in draw order, parents before children, so the list comes out in the order Tab follows.
// Alpha is the product down the tree, which leaves out nodes that have faded away with a parent.
void SceneManager::CollectFocusLayer(Node& node, const Transform2D& parentWorld, float alpha,
                                     std::vector<Node*>& out) const {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    alpha *= node.Alpha();
    const Transform2D world = parentWorld * node.LocalTransform();
    // A backdrop over the whole canvas hides everything drawn before it from
    // the pointer; it starts the layer (and is no stop itself).
    if (node.RaycastTarget() && CoversCanvas(node, world) && FadeGroup::BlocksRaycasts(node)) {
        // With A and B collected, a backdrop empties the list and a later C is left alone in it.
        // The walk goes on into the backdrop's own children, so they belong to the new layer.
        out.clear();
    } else if (auto* f = dynamic_cast<Focusable*>(&node);
               f && alpha > 0.01f && node.Interactable() && f->AcceptsFocus()) {
        out.push_back(&node);
    }
    for (size_t i = 0; i < node.ChildCount(); ++i)
        if (Node* child = node.ChildAt(i)) CollectFocusLayer(*child, world, alpha, out);
}

std::vector<Node*> SceneManager::FocusOrder() const {
    std::vector<Node*> order;
    CollectFocusLayer(*canvasRoot_, Transform2D{}, 1.0f, order);
    return order;
}

bool SceneManager::InFocusLayer(const Node& node) const {
    // Seen after the last backdrop in draw order (fading and greyed-out
    // nodes included: a dialog popping in keeps the field it focused).
    bool seen = false;
    std::function<void(Node&, const Transform2D&)> walk = [&](Node& n, const Transform2D& parentWorld) {
        if (!n.ActiveSelf() || n.IsDestroyed()) return;
        const Transform2D world = parentWorld * n.LocalTransform();
        // The reset comes before the match, so a focused node that is itself the backdrop counts
        // as inside its layer.
        if (n.RaycastTarget() && CoversCanvas(n, world) && FadeGroup::BlocksRaycasts(n)) seen = false;
        if (&n == &node) seen = true;
        for (size_t i = 0; i < n.ChildCount(); ++i)
            if (Node* child = n.ChildAt(i)) walk(*child, world);
    };
    walk(*canvasRoot_, Transform2D{});
    return seen;
}

void SceneManager::DropCoveredFocus() {
    if (Node* f = focus_.Get(); f && !InFocusLayer(*f)) SetFocus(nullptr);
}

void SceneManager::MoveFocus(bool backwards) {
    const std::vector<Node*> order = FocusOrder();
    if (order.empty()) return;
    // With no focus, or a focused node outside the list, nothing matches, and Tab starts at the
    // first node and Shift+Tab at the last.
    auto it = std::find(order.begin(), order.end(), focus_.Get());
    size_t index = 0;
    if (it == order.end())
        index = backwards ? order.size() - 1 : 0;
    else if (backwards)
        index = (static_cast<size_t>(it - order.begin()) + order.size() - 1) % order.size();
    else
        index = (static_cast<size_t>(it - order.begin()) + 1) % order.size();
    // With three nodes, forwards from index 2 gives (2 + 1) % 3 = 0 and backwards from 0 gives (0
    // + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned index from wrapping below zero.
    SetFocus(order[index]);
}

void SceneManager::KeyDown(const InputEvent& e) {
    // An earlier event of the same batch may have opened a dialog over the focused node, which
    // must not get this key.
    DropCoveredFocus();
    if (Node* f = focus_.Get())
        if (auto* focusable = dynamic_cast<Focusable*>(f))
            if (focusable->OnKeyDown(e)) return;
    if (e.key == Key::Tab && !e.ctrl) {
        MoveFocus(e.shift);
        return;
    }
    if (e.key == Key::Escape || e.key == Key::Back) engine_.DispatchBackKey();
}

void SceneManager::RouteInput(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::PointerDown: PointerDown(canvas_.PixelsToCanvas(e.position), e.button); break;
        case InputEvent::Kind::PointerMove: PointerMove(canvas_.PixelsToCanvas(e.position)); break;
        case InputEvent::Kind::PointerUp: PointerUp(canvas_.PixelsToCanvas(e.position), e.button); break;
        case InputEvent::Kind::KeyDown: KeyDown(e); break;
        case InputEvent::Kind::TextInput:
            if (focus_) DropCoveredFocus();
            if (Node* f = focus_.Get())
                if (auto* focusable = dynamic_cast<Focusable*>(f)) focusable->OnTextInput(e.text);
            break;
        case InputEvent::Kind::Wheel: {
            // The wheel uses the last known pointer position, and the search starts at the front
            // node there.
            if (auto* handler = NearestOfType<DragHandler>(RaycastAt(lastPointer_))) handler->OnScroll(lastPointer_, e.wheel);
            break;
        }
        case InputEvent::Kind::Quit: engine_.RequestQuit(); break;
        case InputEvent::Kind::Paused: engine_.NotifyPause(true); break;
        case InputEvent::Kind::Resumed: engine_.NotifyPause(false); break;
        case InputEvent::Kind::Resized: RefreshLayout(); break;
    }
}

void SceneManager::HandleEvent(const InputEvent& event) { RouteInput(event); }

void SceneManager::DispatchInput() {
    // Comes first so that the pixel positions of the events below are converted with the current
    // window size.
    RefreshLayout();
    // A focused node that went away, was hidden or was covered by a dialog
    // loses the focus (and its ring).
    if (Node* f = focus_.Get(); (f && (!f->ActiveInHierarchy() || f->IsDestroyed())) || (!f && textInputOn_))
        SetFocus(nullptr);
    else if (f)
        DropCoveredFocus();
    std::vector<InputEvent> events;
    backend_.PollEvents(events);
    for (const auto& e : events) RouteInput(e);
}

// ---------------------------------------------------------------- frame

void SceneManager::FixedUpdate(float fixedDeltaTime) { canvasRoot_->FixedUpdateTree(fixedDeltaTime); }
void SceneManager::Update(float deltaTime) { canvasRoot_->UpdateTree(deltaTime); }
void SceneManager::LateUpdate() {}

void SceneManager::EndOfFrame() {
    if (!pendingLoad_) return;
    // The name is taken out and the request cleared before loading, so a LoadScene queued while
    // this one runs is kept for the next frame end.
    std::string name = std::move(*pendingLoad_);
    pendingLoad_.reset();
    LoadSceneNow(name);
}

void SceneManager::DrawTree(Node& node, const Transform2D& parentPixels, float parentAlpha) {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    const float alpha = parentAlpha * node.Alpha();
    // A node this faint is skipped together with its children, whose alpha is multiplied by its
    // own.
    if (alpha <= 0.001f) return;
    const Transform2D px = parentPixels * node.LocalTransform();
    Renderer& r = backend_.GetRenderer();
    node.Draw(r, px, alpha);
    bool clipped = false;
    if (node.ClipsChildren()) {
        const Rect lr = node.LocalRect();
        const Vec2 c[4] = {px.Apply({lr.x, lr.y}), px.Apply({lr.x + lr.w, lr.y}), px.Apply({lr.x + lr.w, lr.y + lr.h}),
                           px.Apply({lr.x, lr.y + lr.h})};
        float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
        for (const auto& p : c) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        // The clip is the upright box around the transformed corners, so a rotated node clips to a
        // box larger than itself.
        r.PushClip({x0, y0, x1 - x0, y1 - y0});
        clipped = true;
    }
    for (size_t i = 0; i < node.ChildCount(); ++i)
        if (Node* child = node.ChildAt(i)) DrawTree(*child, px, alpha);
    // Popped before the ring is drawn, since the ring lies outside the node's rectangle and its
    // own clip would cut it off.
    if (clipped) r.PopClip();
    // Around the focused node, on top of its own content, inside its parents' clips.
    if (&node == focus_.Get())
        if (auto* f = dynamic_cast<Focusable*>(&node); f && f->ShowsFocusRing()) DrawFocusRing(r, node, px, alpha);
}

void SceneManager::DrawFocusRing(Renderer& r, const Node& node, const Transform2D& px, float alpha) const {
    // A rounded band just outside the node's rectangle, in the node's own
    // units (so it follows its scale and rotation): a dark rim first, then
    // the bright band over its inner part.
    constexpr float kGap = 6.0f;
    constexpr float kBand = 8.0f;
    constexpr float kRim = 3.0f;
    constexpr int kArc = 6;  // segments per corner
    const Rect lr = node.LocalRect();
    // Capped at half the shorter side so that corners never overlap: a node of 200 by 20 gets 10
    // instead of 18.
    const float radius = std::min({18.0f, lr.w * 0.5f, lr.h * 0.5f});
    auto band = [&](float inner, float outer, Color color) {
        // Corner centres are the rectangle's corners moved in by the radius;
        // both edges of the band are offsets of that rounded outline.
        const float cx[4] = {lr.x + lr.w - radius, lr.x + lr.w - radius, lr.x + radius, lr.x + radius};
        const float cy[4] = {lr.y + radius, lr.y + lr.h - radius, lr.y + lr.h - radius, lr.y + radius};
        // Each corner sweeps 90 degrees from its start and ends where the next begins: the first
        // runs from -90 to 0, the second from 0 to 90. The straight sides appear by joining one
        // corner's last pair to the next one's first.
        const float start[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
        std::vector<Vertex> v;
        v.reserve(4 * (kArc + 1) * 2);
        const Color c = color.WithAlpha(color.a * alpha);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= kArc; ++i) {
                const float deg = start[k] + 90.0f * static_cast<float>(i) / kArc;
                const float rad = deg * 3.14159265f / 180.0f;
                const Vec2 dir{std::cos(rad), std::sin(rad)};
                // Vertices go in as pairs, inner edge at the even index and outer edge at the odd
                // one; the index list below relies on that.
                v.push_back({px.Apply({cx[k] + dir.x * (radius + inner), cy[k] + dir.y * (radius + inner)}), c, {}});
                v.push_back({px.Apply({cx[k] + dir.x * (radius + outer), cy[k] + dir.y * (radius + outer)}), c, {}});
            }
        std::vector<int> idx;
        const int n = static_cast<int>(v.size()) / 2;
        idx.reserve(static_cast<size_t>(n) * 6);
        for (int i = 0; i < n; ++i) {
            // Four corners of 7 steps make 28 pairs. The modulo closes the loop: pair 27, vertices
            // 54 and 55, joins up with vertices 0 and 1.
            const int a = 2 * i, b = 2 * ((i + 1) % n);
            idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
        r.DrawTriangles(nullptr, v, idx);
    };
    // The rim spans 3 to 17 units outside the rectangle and the bright band 6 to 14, so 3 units of
    // dark show on either side of it. The band must be drawn second or the rim would cover it.
    band(kGap - kRim, kGap + kBand + kRim, focusRim_);
    band(kGap, kGap + kBand, focusRing_);
}

void SceneManager::Render() {
    Renderer& r = backend_.GetRenderer();
    r.Clear(canvas_.LetterboxColor());
    // Keeps the tree inside the viewport, so the area around it shows only the letterbox colour
    // from the clear above.
    r.PushClip(canvas_.Viewport());
    DrawTree(*canvasRoot_, canvas_.ToPixels(), 1.0f);
    r.PopClip();
}

void SceneManager::Draw() {
    // Turning drawing off skips the present as well, so neither happens without the other being
    // asked for; Render alone draws without presenting.
    if (!drawEnabled_) return;
    Render();
    if (presentAfterDraw_) backend_.Present();
}

}  // namespace pellino::engine
