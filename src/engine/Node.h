#pragma once
// Node: the screen object every scene is made of.
//
// A node has a name, an active flag, a parent that owns it, owned children in
// sibling order (later siblings are drawn on top: "move to front" = last
// sibling), a 2-D transform (position, scale, rotation about the screen normal)
// and, for user-interface elements, a rectangle (size, pivot, anchors).
// Update mutates, draw reads. Destroy() is deferred to the end of the frame;
// every tween, routine and delayed call bound to the node ends with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace pellino::engine {

class Renderer;
class Routine;
struct RoutineHandle;

// A 2-D affine transform: world = M * local.
struct Transform2D {
    float a = 1, b = 0, c = 0, d = 1;  // linear part (column-major: x' = a*x + c*y + tx)
    float tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Transform2D operator*(const Transform2D& o) const;  // this after o
    Transform2D Inverse() const;
    static Transform2D Make(Vec2 position, Vec2 scale, float rotationDegrees);
};

enum class PointerPhase { Down, Up, Move };

struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    Vec2 position;  // canvas (world) coordinates
    int button = 0;
};

class Node {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- identity -------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Layout type name of the class ("Node", "Image", "Text", "Button", ...).
    virtual std::string_view TypeName() const { return "Node"; }

    // ---- hierarchy ------------------------------------------------------
    Node* Parent() const { return parent_; }
    // Appends the child as last sibling and takes ownership.
    Node& AddChild(std::unique_ptr<Node> child);
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *child;
        AddChild(std::move(child));
        return ref;
    }
    // Moves this node under another parent (appended last); keeps its world
    // position when keepWorld is set.
    void SetParent(Node& newParent, bool keepWorld = false);
    std::unique_ptr<Node> DetachChild(Node& child);
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Node* ChildAt(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

    // Direct child by name; "A/B/C" walks a relative path; FindDeep searches the
    // whole subtree depth-first (inactive nodes included), first match wins.
    Node* FindChild(std::string_view name) const;
    Node* Find(std::string_view path) const;
    Node* FindDeep(std::string_view name) const;
    template <class T>
    T* FindAs(std::string_view path) const { return dynamic_cast<T*>(Find(path)); }
    template <class T>
    T* FindDeepAs(std::string_view name) const { return dynamic_cast<T*>(FindDeep(name)); }
    // All nodes of type T in the subtree (this node included), depth-first.
    template <class T>
    std::vector<T*> FindAllOfType() {
        std::vector<T*> out;
        VisitDepthFirst([&out](Node& n) { if (auto* t = dynamic_cast<T*>(&n)) out.push_back(t); });
        return out;
    }
    void VisitDepthFirst(const std::function<void(Node&)>& visit);

    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // Deep copy of this node and its subtree (the "instantiate a template"
    // operation). Subclasses override CloneSelf to copy their own fields;
    // callbacks and listeners are not copied.
    std::unique_ptr<Node> Clone() const;

    // ---- lifetime -------------------------------------------------------
    // Deferred to the end of the frame; ends tweens, routines, delayed calls
    // of the whole subtree at once (they never fire on a dying node). The
    // engine then sends OnDisable, detaches the node and frees it. A root
    // node (no parent) is only marked: whoever owns it frees it.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }
    NodeHandle GetHandle() const { return NodeHandle(life_, const_cast<Node*>(this)); }
    template <class T>
    Handle<T> GetHandleAs() const { return Handle<T>(life_, dynamic_cast<T*>(const_cast<Node*>(this))); }
    std::weak_ptr<NodeLife> Life() const { return life_; }
    // Process-unique number of this node (never reused, unlike addresses).
    uint64_t Serial() const { return serial_; }
    // Nodes of this subtree that a frame walk still has to visit (see UpdateTree).
    size_t WalkPending() const { return walkPending_; }

    // ---- activity -------------------------------------------------------
    void SetActive(bool active);
    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const;

    // ---- transform ------------------------------------------------------
    // Local values are in the parent's space; y grows downwards; rotation in
    // degrees, clockwise on screen.
    Vec2 Position() const { return position_; }
    void SetPosition(Vec2 p) { position_ = p; }
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 p);
    Vec2 Scale() const { return scale_; }
    void SetScale(Vec2 s) { scale_ = s; }
    void SetScale(float s) { scale_ = {s, s}; }
    float Rotation() const { return rotation_; }
    void SetRotation(float degrees) { rotation_ = degrees; }
    Transform2D LocalTransform() const;
    Transform2D WorldTransform() const;
    Vec2 LocalToWorld(Vec2 p) const { return WorldTransform().Apply(p); }
    Vec2 WorldToLocal(Vec2 p) const { return WorldTransform().Inverse().Apply(p); }

    // ---- rectangle (user-interface layout) ------------------------------
    // The node's rectangle in its own space: size w×h placed so that the pivot
    // (0..1 on each axis, 0.5/0.5 = centre) sits at the local origin.
    Vec2 Size() const { return size_; }
    void SetSize(Vec2 s) { size_ = s; }
    Vec2 Pivot() const { return pivot_; }
    void SetPivot(Vec2 p) { pivot_ = p; }
    Rect LocalRect() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }
    // Anchors in the parent's rectangle (0..1). Equal anchors: the position is
    // an offset from that anchor point. Different anchors: the rectangle
    // stretches between them, inset by offsetMin (left, top) and offsetMax
    // (right, bottom). Applied by layout passes (ApplyAnchors) on resize.
    void SetAnchors(Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin = {}, Vec2 offsetMax = {});
    // On an axis whose anchors are equal, offsetMin on that axis is the pivot's
    // offset from the anchor point (the anchored position).
    bool HasAnchors() const { return hasAnchors_; }
    void ClearAnchors() { hasAnchors_ = false; }
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 OffsetMin() const { return offsetMin_; }
    Vec2 OffsetMax() const { return offsetMax_; }
    // Changes the anchored position (offsetMin on equal-anchor axes) and
    // places the node from its parent's rectangle right away.
    void SetAnchoredPosition(Vec2 p);
    // Recomputes position/size of anchored children from this node's rectangle,
    // then lets each child do the same for its own children (whole subtree).
    void ApplyAnchors();
    // Places this node alone from its parent's rectangle (no-op without anchors).
    void ApplyOwnAnchors();

    // ---- appearance -----------------------------------------------------
    // Group opacity: multiplies into the whole subtree (a fade group).
    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    float EffectiveAlpha() const;

    // ---- input ----------------------------------------------------------
    // A node receives pointer events when it is active in the hierarchy,
    // interactable and a raycast target, and is the topmost such node under
    // the pointer (later in draw order = on top).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    // Point in world space inside this node's rectangle.
    virtual bool HitTest(Vec2 worldPoint) const;
    virtual void OnPointerDown(const PointerEvent&);
    virtual void OnPointerUp(const PointerEvent&);
    // Down and up on the same node.
    virtual void OnPointerClick(const PointerEvent&);
    // Extra pointer-down listeners (kept until RemovePointerDownListeners).
    void AddPointerDownListener(std::function<void()> fn) { pointerDown_.push_back(std::move(fn)); }
    void RemovePointerDownListeners() { pointerDown_.clear(); }
    // The default button of a form (layout member "submit"): the name of the
    // button that Enter in a field inside this node presses. Empty: none.
    const std::string& SubmitButton() const { return submitButton_; }
    void SetSubmitButton(std::string name) { submitButton_ = std::move(name); }

    // ---- frame hooks ----------------------------------------------------
    // Called by the engine for nodes active in the hierarchy of a loaded scene
    // or the persistent root. Start runs once, before the first Update.
    virtual void Update(float /*deltaTime*/) {}
    // Delivered only to nodes that called UseFixedUpdate (usually in their
    // constructor): few nodes have fixed-step work, and visiting every node
    // at every tick would cost more than all of that work.
    virtual void FixedUpdate(float /*fixedDeltaTime*/) {}
    void UseFixedUpdate();
    // Draws this node only (children are drawn by the engine afterwards).
    virtual void Draw(Renderer& /*renderer*/, const Transform2D& /*world*/, float /*alpha*/) const {}
    // True when Draw/children should be clipped to this node's rectangle.
    virtual bool ClipsChildren() const { return false; }

    // Frame walks used by scenes: run Start once (first time active) and then
    // Update / FixedUpdate on this node and its subtree, skipping inactive and
    // destroyed nodes. Children added during the walk are visited too; nodes
    // moved or destroyed during it are skipped safely.
    void EnsureStarted();
    bool Started() const { return started_; }
    void UpdateTree(float deltaTime);
    void FixedUpdateTree(float fixedDeltaTime);
    // Scene roots: fires OnEnable/OnDisable down the tree to match the current
    // activity (a root has no parent to do it when it is first shown).
    void RefreshActivity() { PropagateActiveChange(ActiveInHierarchy()); }

    // ---- timers bound to this node -------------------------------------
    // These need a running Engine (Scheduler::Instance). A delay of 0 fires on
    // the next frame.
    // Delayed named call in game time; a new call with a name does not cancel
    // an older one of the same name (as the platform's Invoke); CancelInvoke
    // cancels all of that name.
    void Invoke(std::string name, float delaySeconds, std::function<void()> fn);
    void InvokeRepeating(std::string name, float delaySeconds, float intervalSeconds, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    // Timed routines (C++20 coroutines) owned by this node.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

protected:
    // Called when the node becomes active / inactive in the hierarchy
    // (including when it is first added active to an active parent), and once
    // before the first frame it is active (Start).
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // Copies this class's own fields into a fresh instance (no children).
    virtual std::unique_ptr<Node> CloneSelf() const;
    void CopyNodeStateTo(Node& target) const;

private:
    friend class Engine;
    friend class SceneManager;
    void PropagateActiveChange(bool nowActive);
    // Adds delta to walkPending_ of this node and every ancestor.
    void AddWalkPending(std::ptrdiff_t delta);
    bool HasOwnUpdate() const;

    // The fields a frame walk reads on every child come first, next to the
    // virtual table pointer: one cache line per child visited or skipped.
    Node* parent_ = nullptr;
    // Unique for the life of the process: frame walks keep (pointer, serial)
    // pairs instead of handles, and a reused address never reads as the old node.
    uint64_t serial_ = 0;
    // Nodes of this subtree (this one included) that a frame walk must visit:
    // not started yet, or of a class with its own Update. A subtree at zero is
    // skipped whole, which is most of a scene (images, texts, plain groups).
    size_t walkPending_ = 1;
    bool ownUpdate_ = false;
    bool fixedUpdateRegistered_ = false;
    bool active_ = true;
    bool activeInHierarchyCache_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::string name_;
    std::vector<std::unique_ptr<Node>> children_;
    std::shared_ptr<NodeLife> life_;
    Vec2 position_;
    Vec2 scale_{1.0f, 1.0f};
    float rotation_ = 0.0f;
    Vec2 size_{100.0f, 100.0f};
    Vec2 pivot_{0.5f, 0.5f};
    bool hasAnchors_ = false;
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 offsetMin_;
    Vec2 offsetMax_;
    float alpha_ = 1.0f;
    bool raycastTarget_ = false;
    bool interactable_ = true;
    std::vector<std::function<void()>> pointerDown_;
    std::string submitButton_;
};

}  // namespace pellino::engine
