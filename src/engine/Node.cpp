#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/Scheduler.h"
#include "engine/Tween.h"

namespace pellino::engine {

// ---- Transform2D ----------------------------------------------------------

Transform2D Transform2D::operator*(const Transform2D& o) const {
    Transform2D r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Transform2D Transform2D::Inverse() const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) {
        // A node scaled to zero has no inverse; map everything to its origin
        // so callers get finite numbers (HitTest checks the determinant itself).
        Transform2D z;
        z.a = z.b = z.c = z.d = 0.0f;
        z.tx = z.ty = 0.0f;
        return z;
    }
    const float inv = 1.0f / det;
    Transform2D r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Transform2D Transform2D::Make(Vec2 position, Vec2 scale, float rotationDegrees) {
    // With y pointing down, the usual rotation matrix turns +x towards +y,
    // which is clockwise on screen.
    float cs = 1.0f;
    float sn = 0.0f;
    if (rotationDegrees != 0.0f) {
        const double rad = static_cast<double>(rotationDegrees) * std::numbers::pi / 180.0;
        cs = static_cast<float>(std::cos(rad));
        sn = static_cast<float>(std::sin(rad));
    }
    Transform2D t;
    t.a = cs * scale.x;
    t.b = sn * scale.x;
    t.c = -sn * scale.y;
    t.d = cs * scale.y;
    t.tx = position.x;
    t.ty = position.y;
    return t;
}

// ---- Node -----------------------------------------------------------------

namespace {
// Frame walks run every frame over the whole scene; copying a weak handle per
// visited node (two atomic operations each) cost more than the hooks they
// call. Walks keep (pointer, serial) pairs instead: while no node has died
// since a pair was taken it is known to be valid, and only after a death the
// pair is checked against the table of living nodes.
uint64_t g_nextSerial = 1;
uint64_t g_deaths = 0;

std::unordered_map<const Node*, uint64_t>& LivingNodes() {
    static std::unordered_map<const Node*, uint64_t> living;
    return living;
}

struct WalkEntry {
    Node* node;
    uint64_t serial;
};

// The node of the pair is still the living node it was when the pair was
// taken (deathsMark = g_deaths at that time).
bool LooksUpAlive(const WalkEntry& e) {
    const auto& living = LivingNodes();
    const auto it = living.find(e.node);
    return it != living.end() && it->second == e.serial;
}

inline bool StillAlive(const WalkEntry& e, uint64_t deathsMark) {
    return g_deaths == deathsMark || LooksUpAlive(e);
}

std::vector<WalkEntry>& FixedUpdateNodes() {
    static std::vector<WalkEntry> nodes;
    return nodes;
}

#if defined(__GNUC__) && !defined(__clang__)
// GCC can name the function a virtual call would reach on an object (its
// bound-member extension); comparing it with Node's own tells whether the
// object's class has an Update of its own, with no list of classes to keep.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
using UpdateFn = void (*)(Node*, float);
UpdateFn ReachedUpdate(Node& n) { return (UpdateFn)(n.*(&Node::Update)); }
#pragma GCC diagnostic pop
UpdateFn g_nodeUpdate = nullptr;
#define PELLINO_KNOWS_OWN_UPDATE 1
#endif
}  // namespace

bool Node::HasOwnUpdate() const {
#ifdef PELLINO_KNOWS_OWN_UPDATE
    return ReachedUpdate(*const_cast<Node*>(this)) != g_nodeUpdate;
#else
    return true;  // every node is visited every frame
#endif
}

Node::Node(std::string name) : serial_(g_nextSerial++), name_(std::move(name)), life_(std::make_shared<NodeLife>()) {
    life_->node = this;
#ifdef PELLINO_KNOWS_OWN_UPDATE
    // Inside Node's constructor the object is a Node, so this is Node::Update.
    if (g_nodeUpdate == nullptr) g_nodeUpdate = ReachedUpdate(*this);
#endif
    LivingNodes().emplace(this, serial_);
}

Node::~Node() {
    // Handles read empty from here on, including while children are freed.
    life_->node = nullptr;
    ++g_deaths;
    LivingNodes().erase(this);
    if (fixedUpdateRegistered_) {
        std::erase_if(FixedUpdateNodes(), [this](const WalkEntry& e) { return e.node == this && e.serial == serial_; });
    }
    if (auto* s = Scheduler::TryInstance()) {
        s->CancelAll(life_);
        s->StopAll(life_);
    }
    if (auto* tm = TweenManager::TryInstance()) tm->KillTweensOf(*this);
    children_.clear();
}

Node& Node::AddChild(std::unique_ptr<Node> child) {
    Node& ref = *child;
    ref.parent_ = this;
    children_.push_back(std::move(child));
    AddWalkPending(static_cast<std::ptrdiff_t>(ref.walkPending_));
    ref.PropagateActiveChange(ref.ActiveInHierarchy());
    return ref;
}

void Node::SetParent(Node& newParent, bool keepWorld) {
    if (&newParent == this) return;
    // Refuse to create a cycle (moving a node under its own descendant).
    for (Node* p = &newParent; p != nullptr; p = p->parent_)
        if (p == this) return;
    const Transform2D world = WorldTransform();
    std::unique_ptr<Node> owned;
    if (parent_ != nullptr) owned = parent_->DetachChild(*this);
    if (!owned) return;  // a root is owned by its creator; it cannot be moved
    if (keepWorld) {
        // New local = inverse(new parent's world) * old world, split back into
        // position, rotation and scale (no skew in this engine's transforms).
        const Transform2D local = newParent.WorldTransform().Inverse() * world;
        position_ = {local.tx, local.ty};
        const float sx = std::sqrt(local.a * local.a + local.b * local.b);
        const float det = local.a * local.d - local.b * local.c;
        if (sx > 1e-12f) {
            rotation_ = static_cast<float>(std::atan2(local.b, local.a) * 180.0 / std::numbers::pi);
            scale_ = {sx, det / sx};
        }
    }
    newParent.AddChild(std::move(owned));
}

std::unique_ptr<Node> Node::DetachChild(Node& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == &child) {
            std::unique_ptr<Node> out = std::move(*it);
            children_.erase(it);
            out->parent_ = nullptr;
            AddWalkPending(-static_cast<std::ptrdiff_t>(out->walkPending_));
            return out;
        }
    }
    return nullptr;
}

Node* Node::FindChild(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            cur = cur->FindChild(part);
            if (cur == nullptr) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Node*>(cur);
}

Node* Node::FindDeep(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Node* found = c->FindDeep(name)) return found;
    }
    return nullptr;
}

void Node::VisitDepthFirst(const std::function<void(Node&)>& visit) {
    visit(*this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->VisitDepthFirst(visit);
}

int Node::SiblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& sib = parent_->children_;
    const int from = SiblingIndex();
    const int last = static_cast<int>(sib.size()) - 1;
    const int to = std::clamp(index, 0, last);
    if (from == to) return;
    std::unique_ptr<Node> me = std::move(sib[from]);
    sib.erase(sib.begin() + from);
    sib.insert(sib.begin() + to, std::move(me));
}

void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

std::unique_ptr<Node> Node::CloneSelf() const {
    auto copy = std::make_unique<Node>();
    CopyNodeStateTo(*copy);
    return copy;
}

void Node::CopyNodeStateTo(Node& target) const {
    target.name_ = name_;
    target.active_ = active_;
    target.position_ = position_;
    target.scale_ = scale_;
    target.rotation_ = rotation_;
    target.size_ = size_;
    target.pivot_ = pivot_;
    target.hasAnchors_ = hasAnchors_;
    target.anchorMin_ = anchorMin_;
    target.anchorMax_ = anchorMax_;
    target.offsetMin_ = offsetMin_;
    target.offsetMax_ = offsetMax_;
    target.alpha_ = alpha_;
    target.raycastTarget_ = raycastTarget_;
    target.interactable_ = interactable_;
    target.submitButton_ = submitButton_;
}

std::unique_ptr<Node> Node::Clone() const {
    std::unique_ptr<Node> copy = CloneSelf();
    // Children are linked without activity hooks: the copy is not in any
    // scene yet, and gets OnEnable when it is added to an active parent.
    for (const auto& c : children_) {
        std::unique_ptr<Node> child = c->Clone();
        child->parent_ = copy.get();
        copy->walkPending_ += child->walkPending_;
        copy->children_.push_back(std::move(child));
    }
    return copy;
}

void Node::Destroy() {
    if (destroyed_) return;
    // Everything bound to the subtree stops now, so nothing fires on a node
    // that is about to go; the memory itself is freed at the end of the frame.
    VisitDepthFirst([](Node& n) {
        n.destroyed_ = true;
        if (auto* s = Scheduler::TryInstance()) {
            s->CancelAll(n.life_);
            s->StopAll(n.life_);
        }
        if (auto* tm = TweenManager::TryInstance()) tm->KillTweensOf(n);
    });
    if (auto* e = Engine::TryInstance()) e->QueueDestroy(*this);
}

void Node::AddWalkPending(std::ptrdiff_t delta) {
    for (Node* n = this; n != nullptr; n = n->parent_)
        n->walkPending_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(n->walkPending_) + delta);
}

void Node::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    PropagateActiveChange(ActiveInHierarchy());
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void Node::PropagateActiveChange(bool nowActive) {
    if (activeInHierarchyCache_ != nowActive) {
        activeInHierarchyCache_ = nowActive;
        if (nowActive)
            OnEnable();
        else
            OnDisable();
    }
    // Children are walked by index with a re-check: hooks may add children.
    for (size_t i = 0; i < children_.size(); ++i) {
        Node& c = *children_[i];
        c.PropagateActiveChange(nowActive && c.active_);
    }
}

Vec2 Node::WorldPosition() const {
    return parent_ ? parent_->WorldTransform().Apply(position_) : position_;
}

void Node::SetWorldPosition(Vec2 p) {
    position_ = parent_ ? parent_->WorldTransform().Inverse().Apply(p) : p;
}

Transform2D Node::LocalTransform() const { return Transform2D::Make(position_, scale_, rotation_); }

Transform2D Node::WorldTransform() const {
    Transform2D t = LocalTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) t = p->LocalTransform() * t;
    return t;
}

void Node::SetAnchors(Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
    hasAnchors_ = true;
    anchorMin_ = anchorMin;
    anchorMax_ = anchorMax;
    offsetMin_ = offsetMin;
    offsetMax_ = offsetMax;
    ApplyOwnAnchors();
}

void Node::SetAnchoredPosition(Vec2 p) {
    if (!hasAnchors_) {
        position_ = p;
        return;
    }
    if (anchorMin_.x == anchorMax_.x) offsetMin_.x = p.x;
    if (anchorMin_.y == anchorMax_.y) offsetMin_.y = p.y;
    ApplyOwnAnchors();
}

void Node::ApplyOwnAnchors() {
    if (!hasAnchors_ || parent_ == nullptr) return;
    const Rect pr = parent_->LocalRect();
    auto axis = [](float origin, float extent, float aMin, float aMax, float offMin, float offMax, float pivot,
                   float& pos, float& size) {
        if (aMin == aMax) {
            pos = origin + aMin * extent + offMin;
            return;
        }
        const float lo = origin + aMin * extent + offMin;
        const float hi = origin + aMax * extent - offMax;
        size = std::max(0.0f, hi - lo);
        pos = lo + pivot * size;
    };
    axis(pr.x, pr.w, anchorMin_.x, anchorMax_.x, offsetMin_.x, offsetMax_.x, pivot_.x, position_.x, size_.x);
    axis(pr.y, pr.h, anchorMin_.y, anchorMax_.y, offsetMin_.y, offsetMax_.y, pivot_.y, position_.y, size_.y);
}

void Node::ApplyAnchors() {
    for (size_t i = 0; i < children_.size(); ++i) {
        Node& c = *children_[i];
        c.ApplyOwnAnchors();
        c.ApplyAnchors();
    }
}

float Node::EffectiveAlpha() const {
    float a = 1.0f;
    for (const Node* n = this; n != nullptr; n = n->parent_) a *= n->alpha_;
    return a;
}

bool Node::HitTest(Vec2 worldPoint) const {
    const Transform2D w = WorldTransform();
    if (std::fabs(w.a * w.d - w.b * w.c) < 1e-12f) return false;
    return LocalRect().Contains(w.Inverse().Apply(worldPoint));
}

void Node::OnPointerDown(const PointerEvent&) {
    // A copy: a listener may add or clear listeners.
    auto listeners = pointerDown_;
    for (auto& fn : listeners)
        if (fn) fn();
}

void Node::OnPointerUp(const PointerEvent&) {}
void Node::OnPointerClick(const PointerEvent&) {}

void Node::EnsureStarted() {
    if (started_ || destroyed_) return;
    started_ = true;
    // From now on a walk visits this node only for its own Update.
    ownUpdate_ = HasOwnUpdate();
    if (!ownUpdate_) AddWalkPending(-1);
    Start();
}

namespace {
// Walks the active, living subtree with (pointer, serial) pairs, so a hook
// that destroys, detaches or re-parents nodes never leaves the walk on freed
// memory. One scratch stack shared by every walk (walks nest when a hook
// starts another walk): children are pushed, visited, then popped, so a walk
// allocates nothing once the stack has grown to the tree's size.
std::vector<WalkEntry>& WalkScratch() {
    static std::vector<WalkEntry> scratch;
    return scratch;
}

template <class Fn>
void WalkActive(Node& root, uint64_t rootSerial, Fn&& fn) {
    if (root.IsDestroyed() || !root.ActiveSelf()) return;
    const WalkEntry self{&root, rootSerial};
    const uint64_t selfMark = g_deaths;
    fn(root);
    if (!StillAlive(self, selfMark) || root.IsDestroyed() || !root.ActiveSelf()) return;
    auto& scratch = WalkScratch();
    const size_t base = scratch.size();
    const size_t count = root.ChildCount();
    for (const auto& c : root.Children()) scratch.push_back({c.get(), c->Serial()});
    const uint64_t mark = g_deaths;
    for (size_t i = 0; i < count; ++i) {
        const WalkEntry e = scratch[base + i];
        if (!StillAlive(e, mark) || e.node->Parent() != &root) continue;
        // Everything below is started and has no Update of its own: visiting
        // it would do nothing.
        if (e.node->WalkPending() == 0) continue;
        WalkActive(*e.node, e.serial, fn);
        if (!StillAlive(self, selfMark)) break;
    }
    if (StillAlive(self, selfMark)) {
        // Children added during the walk get their first visit too.
        for (size_t i = count; i < root.ChildCount(); ++i) {
            Node* c = root.ChildAt(i);
            bool seen = false;
            for (size_t k = 0; k < count && !seen; ++k) {
                const WalkEntry& e = scratch[base + k];
                seen = e.node == c && e.serial == c->Serial();
            }
            if (!seen && c->WalkPending() != 0) WalkActive(*c, c->Serial(), fn);
            if (!StillAlive(self, selfMark)) break;
        }
    }
    scratch.resize(base);
}
}  // namespace

void Node::UpdateTree(float deltaTime) {
    WalkActive(*this, serial_, [deltaTime](Node& n) {
        n.EnsureStarted();
        if (!n.IsDestroyed()) n.Update(deltaTime);
    });
}

namespace {
// In root's subtree and active in the hierarchy, in one walk up the parents
// (fixed ticks ask it for every registered node many times a frame).
bool ActiveUnder(const Node& n, const Node& root) {
    bool under = false;
    for (const Node* p = &n; p != nullptr; p = p->Parent()) {
        if (!p->ActiveSelf()) return false;
        if (p == &root) under = true;
    }
    return under;
}
}  // namespace

void Node::UseFixedUpdate() {
    if (fixedUpdateRegistered_) return;
    fixedUpdateRegistered_ = true;
    FixedUpdateNodes().push_back({this, serial_});
}

void Node::FixedUpdateTree(float fixedDeltaTime) {
    // A snapshot: ticks may create or destroy nodes. Nested ticks (a hook
    // running another tree's tick) take their own copy.
    static std::vector<WalkEntry> scratch;
    static bool inUse = false;
    std::vector<WalkEntry> nested;
    std::vector<WalkEntry>& snapshot = inUse ? nested : scratch;
    const bool owner = !inUse;
    inUse = true;
    snapshot = FixedUpdateNodes();
    const uint64_t mark = g_deaths;
    for (const auto& e : snapshot) {
        if (!StillAlive(e, mark)) continue;
        Node* n = e.node;
        if (!n->Started() || n->IsDestroyed() || !ActiveUnder(*n, *this)) continue;
        n->FixedUpdate(fixedDeltaTime);
    }
    if (owner) inUse = false;
}

// ---- timers ---------------------------------------------------------------

void Node::Invoke(std::string name, float delaySeconds, std::function<void()> fn) {
    if (destroyed_) return;
    Scheduler::Instance().Invoke(life_, std::move(name), delaySeconds, std::move(fn));
}

void Node::InvokeRepeating(std::string name, float delaySeconds, float intervalSeconds, std::function<void()> fn) {
    if (destroyed_) return;
    // A non-positive interval would fire forever within one frame; the
    // scheduler reads a negative interval as "once every frame".
    if (intervalSeconds <= 0.0f) intervalSeconds = -1.0f;
    Scheduler::Instance().Invoke(life_, std::move(name), delaySeconds, std::move(fn), intervalSeconds);
}

void Node::CancelInvoke(std::string_view name) {
    if (auto* s = Scheduler::TryInstance()) s->Cancel(life_, name);
}

void Node::CancelInvoke() {
    if (auto* s = Scheduler::TryInstance()) s->CancelAll(life_);
}

bool Node::IsInvoking(std::string_view name) const {
    auto* s = Scheduler::TryInstance();
    return s != nullptr && s->IsInvoking(life_, name);
}

RoutineHandle Node::StartRoutine(Routine routine) {
    if (destroyed_) return {};
    return Scheduler::Instance().Start(life_, std::move(routine));
}

void Node::StopRoutine(RoutineHandle& handle) {
    if (auto* s = Scheduler::TryInstance()) s->Stop(handle);
    handle = {};
}

void Node::StopAllRoutines() {
    if (auto* s = Scheduler::TryInstance()) s->StopAll(life_);
}

}  // namespace pellino::engine
