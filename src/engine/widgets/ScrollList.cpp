/*
 * Moves a content child under a clipping viewport and, when a row template and a bind callback are
 * set, fills it with a few reused rows. Drag, wheel, the setters and the coasting in Update each
 * work out a new offset and pass it to ApplyOffset, which places the content, refreshes the rows
 * and then tells the listeners. Limits are the callers' business, since an elastic list must be
 * able to go past its ends. The row pool is shared by the refresh and the queries, and an index of
 * -1 marks a parked row. The content must be sized before the scroll range is read.
 */
#include "engine/widgets/ScrollList.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/widgets/PointerPassThrough.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

namespace {

// How far an over-stretched list follows the finger: less and less the
// farther it is pulled, never more than the viewport.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    float sign = over < 0 ? -1.0f : 1.0f;
    // Pulling 100 past the end of a 200 viewport gives (1 - 1 / 1.275) * 200, about 43 units.
    return (1.0f - 1.0f / (std::abs(over) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// Critically damped spring toward `target` (the usual smooth-damp step).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the elasticity is set to 0.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Do not overshoot the target.
    if ((target - current > 0.0f) == (out > target)) {
        // The two tests agree when the step has reached or passed the target from either side;
        // stopping here keeps the spring from swinging back.
        out = target;
        velocity = 0.0f;
    }
    return out;
}

// Returns a reference, so one piece of code can write x (0) or y (1).
float& Axis(Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float Axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }

}  // namespace

ScrollList::ScrollList(std::string name) : Node(std::move(name)) {
    // The viewport catches drags and wheels over the gaps between rows.
    SetRaycastTarget(true);
}

// Looked up by path on each call, so a content child replaced at run time is picked up.
Node* ScrollList::Content() const { return Find(contentPath_); }

Node* ScrollList::RowTemplate() const {
    // The path is tried until it yields a node, and the handle is kept from then on.
    if (!rowTemplate_ && !rowTemplatePath_.empty()) {
        if (Node* t = Find(rowTemplatePath_)) rowTemplate_ = t->GetHandle();
    }
    return rowTemplate_.Get();
}

Vec2 ScrollList::ContentSize() const {
    Node* c = Content();
    return c ? c->Size() : Vec2{};
}

Vec2 ScrollList::Range() const {
    Vec2 view = Size();
    Vec2 content = ContentSize();
    // Content shorter than the viewport gives 0, which pins it to the start; 500 of content in a
    // 300 viewport gives 200.
    return {std::max(0.0f, content.x - view.x), std::max(0.0f, content.y - view.y)};
}

Vec2 ScrollList::MaxScrollOffset() const { return Range(); }

// The inverse world transform turns canvas movement into the units of offset_, so a scaled list
// still keeps up with the finger.
Vec2 ScrollList::LocalDelta(Vec2 deltaCanvas) const { return WorldTransform().Inverse().ApplyVector(deltaCanvas); }

// Does not clamp to the range. An axis that is switched off is forced to 0 here, so callers may
// compute both axes.
void ScrollList::ApplyOffset(Vec2 offset, bool notify) {
    if (!horizontal_) offset.x = 0.0f;
    if (!vertical_) offset.y = 0.0f;
    bool moved = offset != offset_;
    offset_ = offset;
    if (Node* c = Content()) {
        // Offset 0 puts the content's top-left at the viewport's top-left.
        Rect view = LocalRect();
        Rect cr = c->LocalRect();
        Vec2 p = c->Position();
        if (horizontal_) p.x = view.x - offset_.x - cr.x;
        // With the viewport's top at -150, the content's top at 0 in its own space and an offset
        // of 40, the content goes to -190.
        if (vertical_) p.y = view.y - offset_.y - cr.y;
        if (c->HasAnchors()) c->ClearAnchors();
        c->SetPosition(p);
    }
    // Rows are refreshed before the listeners run, so a listener sees the rows that belong to the
    // new offset.
    if (Recycling()) RefreshRows(false);
    if (moved && notify) OnScrollChanged.Invoke(offset_);
}

void ScrollList::SetScrollOffset(Vec2 offset) {
    Vec2 r = Range();
    offset.x = std::clamp(offset.x, 0.0f, r.x);
    offset.y = std::clamp(offset.y, 0.0f, r.y);
    velocity_ = springVelocity_ = {};
    ApplyOffset(offset);
}

void ScrollList::ScrollToTop() { SetScrollOffset({0.0f, 0.0f}); }

void ScrollList::ScrollToBottom() { SetScrollOffset(Range()); }

// ---- recycling ----------------------------------------------------------

void ScrollList::SetRowTemplate(Node* rowTemplate) {
    rowTemplate_ = rowTemplate ? rowTemplate->GetHandle() : NodeHandle();
    // An old path left here would be looked up again by RowTemplate after a null template was set.
    rowTemplatePath_.clear();
}

float ScrollList::RowExtent() const {
    Node* t = RowTemplate();
    if (!t) return 0.0f;
    // Vertical wins when both directions are on; the other row code picks its axis the same way.
    return vertical_ ? t->Size().y : t->Size().x;
}

void ScrollList::SetDataSource(int count, BindFn bind) {
    // The callback must be in place first, because SetItemCount already binds rows.
    bind_ = std::move(bind);
    SetItemCount(count);
}

void ScrollList::SetItemCount(int count) {
    count_ = std::max(0, count);
    if (Node* t = RowTemplate()) {
        Node* c = Content();
        // A template inside the content must not show as a row of its own.
        if (c && t->Parent() == c) t->SetActive(false);
    }
    // Forgetting which item each row showed frees the whole pool, so rows are dealt out anew.
    for (auto& r : pool_) r.index = -1;
    // Range reads the content's size, so this has to come before the clamp below.
    UpdateContentSize();
    velocity_ = springVelocity_ = {};
    Vec2 range = Range();
    // Keeps the scroll position, pulling it back if the list became shorter, without telling the
    // listeners.
    ApplyOffset({std::clamp(offset_.x, 0.0f, range.x), std::clamp(offset_.y, 0.0f, range.y)}, false);
    RefreshRows(true);
}

void ScrollList::ReloadData() { RefreshRows(true); }

void ScrollList::UpdateContentSize() {
    Node* c = Content();
    if (!c || !RowTemplate()) return;
    int a = vertical_ ? 1 : 0;
    float step = RowExtent() + rowSpacing_;
    // Spacing lies between rows, not after the last: 10 rows of 40 with spacing 5 and padding 8 at
    // both ends give 16 + 450 - 5 = 461.
    float extent = padStart_ + padEnd_ + (count_ > 0 ? count_ * step - rowSpacing_ : 0.0f);
    Vec2 size = c->Size();
    Axis(size, a) = extent;
    c->SetSize(size);
}

void ScrollList::ScrollTo(int index) {
    if (!RowTemplate()) return;
    // The inner max keeps the bounds in order for an empty list, where the index becomes 0.
    index = std::clamp(index, 0, std::max(0, count_ - 1));
    int a = vertical_ ? 1 : 0;
    Vec2 target = offset_;
    Axis(target, a) = padStart_ + index * (RowExtent() + rowSpacing_);
    SetScrollOffset(target);
}

// Works out the visible items, parks rows outside them, gives free or new rows to uncovered items,
// places the rows and binds last. Without rebindAll, a row that keeps its item is not bound again.
void ScrollList::RefreshRows(bool rebindAll) {
    Node* content = Content();
    Node* templ = RowTemplate();
    if (!content || !templ || !bind_) return;
    const int a = vertical_ ? 1 : 0;
    const float step = RowExtent() + rowSpacing_;
    const float view = Axis(Size(), a);
    int first = 0;
    // first 0 with last -1 is an empty range: it parks every row and skips the assignment loop.
    int last = -1;
    if (count_ > 0 && step > 0.0f) {
        float start = Axis(offset_, a) - padStart_;
        // With a step of 50, a view of 220, no padding and an offset of 130, first is 2 and last
        // is 350 / 50 = 7. Item 7 starts exactly at the edge, so the check below drops it to 6.
        first = std::clamp(static_cast<int>(std::floor(start / step)), 0, count_ - 1);
        last = std::clamp(static_cast<int>(std::floor((start + view) / step)), 0, count_ - 1);
        // An item whose row only touches the bottom edge is not shown.
        if (last > first && last * step >= start + view) --last;
    }
    // Rows whose items left the range are free to take new ones. Rows are
    // referred to by their place in pool_, which may grow below.
    std::erase_if(pool_, [](const Row& r) { return !r.node; });
    std::vector<size_t> freeRows;
    for (size_t k = 0; k < pool_.size(); ++k) {
        Row& r = pool_[k];
        // first is never negative, so rows already parked at -1 land in the free list too.
        if (r.index < first || r.index > last || r.index >= count_) {
            r.index = -1;
            freeRows.push_back(k);
        }
    }
    std::vector<size_t> toBind;
    for (int i = first; i <= last; ++i) {
        // A row already showing this item stays with it, which avoids rebinding on small scroll
        // steps.
        auto it = std::find_if(pool_.begin(), pool_.end(), [i](const Row& r) { return r.index == i; });
        if (it != pool_.end()) {
            if (rebindAll) toBind.push_back(static_cast<size_t>(it - pool_.begin()));
            continue;
        }
        size_t k;
        if (!freeRows.empty()) {
            k = freeRows.back();
            freeRows.pop_back();
        } else {
            auto clone = templ->Clone();
            // Kept inactive until the placing loop below has given it a position.
            clone->SetActive(false);
            Node& added = content->AddChild(std::move(clone));
            pool_.push_back(Row{added.GetHandle(), -1});
            k = pool_.size() - 1;
        }
        pool_[k].index = i;
        toBind.push_back(k);
    }
    Rect cr = content->LocalRect();
    Vec2 tpos = templ->Position();
    const float extent = RowExtent();
    for (auto& r : pool_) {
        Node* n = r.node.Get();
        if (!n) continue;
        if (r.index < 0) {
            n->SetActive(false);
            continue;
        }
        Vec2 p = tpos;
        float rowStart = Axis(Vec2{cr.x, cr.y}, a) + padStart_ + static_cast<float>(r.index) * step;
        // The position is that of the pivot: a row starting at 100 with extent 40 and pivot 0.5 is
        // placed at 120. The other axis keeps the template's position.
        Axis(p, a) = rowStart + Axis(n->Pivot(), a) * extent;
        // The list drives its rows; a re-layout of the screen must not.
        if (n->HasAnchors()) n->ClearAnchors();
        n->SetPosition(p);
        n->SetActive(true);
    }
    // Bind after placing, so a callback sees the row where it will show.
    std::vector<std::pair<NodeHandle, int>> binds;
    // Handles and indices are copied out because a callback may change the pool, for example
    // through SetItemCount or ClearRows; each handle is checked again before its call.
    for (size_t k : toBind) binds.push_back({pool_[k].node, pool_[k].index});
    std::sort(binds.begin(), binds.end(), [](auto& x, auto& y) { return x.second < y.second; });
    for (auto& [h, index] : binds)
        if (Node* n = h.Get()) bind_(*n, index);
}

std::vector<std::pair<Node*, int>> ScrollList::VisibleRows() const {
    std::vector<std::pair<Node*, int>> out;
    for (auto& r : pool_)
        if (r.index >= 0)
            if (Node* n = r.node.Get()) out.push_back({n, r.index});
    // Pool order stops matching item order once rows have been reused.
    std::sort(out.begin(), out.end(), [](auto& x, auto& y) { return x.second < y.second; });
    return out;
}

Node* ScrollList::RowForIndex(int index) const {
    for (auto& r : pool_)
        if (r.index == index) return r.node.Get();
    return nullptr;
}

void ScrollList::ClearRows() {
    for (auto& r : pool_)
        if (Node* n = r.node.Get()) n->Destroy();
    pool_.clear();
    // The template and the bind callback stay, so a later SetItemCount can fill the list again.
    count_ = 0;
    UpdateContentSize();
    velocity_ = springVelocity_ = {};
    ApplyOffset({}, false);
}

// ---- input --------------------------------------------------------------

void ScrollList::OnBeginDrag(const PointerEvent&) {
    dragging_ = true;
    dragStartOffset_ = offset_;
    dragTotal_ = {};
    velocity_ = springVelocity_ = {};
    lastFrameOffset_ = offset_;
}

void ScrollList::OnDrag(const PointerEvent&, Vec2 deltaCanvas) {
    if (!dragging_) return;
    // The offset is worked out from the drag's start and total movement, not from offset_. Adding
    // to an offset already damped by RubberDelta would damp it again, and the finger could not
    // retrace its way back.
    dragTotal_ += LocalDelta(deltaCanvas);
    // Dragging the content up (negative delta) scrolls further down.
    Vec2 raw = dragStartOffset_ - dragTotal_;
    Vec2 range = Range();
    Vec2 view = Size();
    Vec2 next = raw;
    for (int a = 0; a < 2; ++a) {
        float& v = Axis(next, a);
        float lo = 0.0f, hi = Axis(range, a);
        if (movement_ == ScrollMovement::Clamped) v = std::clamp(v, lo, hi);
        else if (movement_ == ScrollMovement::Elastic) {
            if (v < lo) v = lo + RubberDelta(v - lo, Axis(view, a));
            else if (v > hi) v = hi + RubberDelta(v - hi, Axis(view, a));
        }
    }
    ApplyOffset(next);
}

// velocity_ is left as Update last smoothed it, so coasting or the spring takes over on the next
// frame.
void ScrollList::OnEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollList::OnScroll(Vec2, float steps) {
    int a = vertical_ ? 1 : 0;
    Vec2 next = offset_;
    // Positive steps move toward the start: one step at the default sensitivity lowers the offset
    // by 40.
    Axis(next, a) -= steps * scrollSensitivity_;
    Vec2 range = Range();
    if (movement_ != ScrollMovement::Unrestricted) {
        next.x = std::clamp(next.x, 0.0f, range.x);
        next.y = std::clamp(next.y, 0.0f, range.y);
    }
    velocity_ = springVelocity_ = {};
    ApplyOffset(next);
}

void ScrollList::Update(float deltaTime) {
    Node::Update(deltaTime);
    // Done each frame so that the range follows changes to the template's size, the spacing or the
    // padding.
    if (Recycling()) UpdateContentSize();
    if (deltaTime <= 0.0f) return;
    if (dragging_) {
        // Follow the finger's speed, smoothed, for the coast after release.
        Vec2 v = (offset_ - lastFrameOffset_) / deltaTime;
        // At 0.016 s a frame contributes 16% of its measured speed; frames of 0.1 s or longer
        // replace the old speed entirely.
        float k = std::min(1.0f, deltaTime * 10.0f);
        velocity_ = Vec2::Lerp(velocity_, v, k);
        lastFrameOffset_ = offset_;
        return;
    }
    Vec2 range = Range();
    Vec2 next = offset_;
    for (int a = 0; a < 2; ++a) {
        if ((a == 0 && !horizontal_) || (a == 1 && !vertical_)) continue;
        float& pos = Axis(next, a);
        float& vel = Axis(velocity_, a);
        float hi = Axis(range, a);
        float bound = std::clamp(pos, 0.0f, hi);
        if (movement_ == ScrollMovement::Elastic && pos != bound) {
            float& sv = Axis(springVelocity_, a);
            // A fling that runs past the end hands its speed to the spring, so the motion carries
            // on without a jolt.
            if (sv == 0.0f) sv = vel;
            pos = SmoothDamp(pos, bound, sv, elasticity_, deltaTime);
            // The spring closes in ever more slowly, so the last hundredth is snapped to let the
            // motion end.
            if (std::abs(pos - bound) < 0.01f) {
                pos = bound;
                sv = 0.0f;
            }
            // Cleared so that coasting does not resume once the spring has settled.
            vel = 0.0f;
            continue;
        }
        Axis(springVelocity_, a) = 0.0f;
        if (inertia_ && vel != 0.0f) {
            // Raising the rate to the frame time makes the decay independent of frame rate: 0.135
            // over half a second keeps about 37% of the speed.
            vel *= std::pow(decelerationRate_, deltaTime);
            if (std::abs(vel) < 1.0f) vel = 0.0f;
            pos += vel * deltaTime;
            // Elastic lists are let through here and caught by the spring branch on the next
            // frame.
            if (movement_ == ScrollMovement::Clamped && pos != std::clamp(pos, 0.0f, hi)) {
                pos = std::clamp(pos, 0.0f, hi);
                vel = 0.0f;
            }
        } else {
            vel = 0.0f;
        }
    }
    // A list at rest skips the row refresh and the listeners.
    if (next != offset_) ApplyOffset(next);
    lastFrameOffset_ = offset_;
}

void ScrollList::ReadProperties(const nlohmann::json& props) {
    props::Read(props, "content", contentPath_);
    props::Read(props, "horizontal", horizontal_);
    props::Read(props, "vertical", vertical_);
    // The position in this list is cast to the enum, so the names must stay in ScrollMovement's
    // order.
    if (auto m = props::Choice(props, "movement", {"Unrestricted", "Elastic", "Clamped"}))
        movement_ = static_cast<ScrollMovement>(*m);
    props::Read(props, "elasticity", elasticity_);
    props::Read(props, "inertia", inertia_);
    props::Read(props, "decelerationRate", decelerationRate_);
    props::Read(props, "scrollSensitivity", scrollSensitivity_);
    props::Read(props, "rowTemplate", rowTemplatePath_);
    props::Read(props, "rowSpacing", rowSpacing_);
    props::Read(props, "paddingStart", padStart_);
    props::Read(props, "paddingEnd", padEnd_);
}

// Copies settings, not the offset, item count, callback, pool or listeners. The template travels
// as a path that the copy resolves for itself; one given by node is not carried over.
std::unique_ptr<Node> ScrollList::CloneSelf() const {
    auto copy = std::make_unique<ScrollList>(Name());
    CopyNodeStateTo(*copy);
    copy->contentPath_ = contentPath_;
    copy->horizontal_ = horizontal_;
    copy->vertical_ = vertical_;
    copy->movement_ = movement_;
    copy->elasticity_ = elasticity_;
    copy->inertia_ = inertia_;
    copy->decelerationRate_ = decelerationRate_;
    copy->scrollSensitivity_ = scrollSensitivity_;
    copy->rowTemplatePath_ = rowTemplatePath_;
    copy->rowSpacing_ = rowSpacing_;
    copy->padStart_ = padStart_;
    copy->padEnd_ = padEnd_;
    return copy;
}

void ScrollList::OnPointerDown(const PointerEvent& e) {
    Node::OnPointerDown(e);
    PassPointerDown(*this, e);
}

void ScrollList::OnPointerUp(const PointerEvent& e) {
    Node::OnPointerUp(e);
    PassPointerUp(*this, e);
}

void ScrollList::OnPointerClick(const PointerEvent& e) {
    Node::OnPointerClick(e);
    PassPointerClick(*this, e);
}

}  // namespace pellino::engine
