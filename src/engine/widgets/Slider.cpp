/*
 * Keeps a clamped value and mirrors it in a fill and a handle found by path. Pointer presses and
 * drags become a 0..1 fraction, then a value, and end in Set, which stores it, refreshes the
 * visuals and notifies listeners when asked. Layout loading writes the fields directly instead, so
 * it notifies nobody and leaves the redraw to OnLayoutLoaded.
 */
#include "engine/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

Slider::Slider(std::string name) : Selectable(std::move(name)) {}

float Slider::Clamp(float v) const {
    // The bounds are sorted first because std::clamp needs low <= high, and a range may run
    // backwards, such as 10 to 0.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    return whole_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    // Compared after clamping and rounding: with whole numbers on and a value of 3, setting 3.2
    // notifies nobody. The visuals still refresh, since a range change can move the handle while
    // the value stays put.
    if (v == value_) {
        RefreshVisuals();
        return;
    }
    value_ = v;
    RefreshVisuals();
    if (notify) OnValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }

void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetRange(float minValue, float maxValue) {
    min_ = minValue;
    max_ = maxValue;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    whole_ = on;
    Set(value_, true);
}

float Slider::NormalizedValue() const {
    if (max_ == min_) return 0.0f;
    // Also works for a reversed range: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::SetFromPointer(Vec2 canvas) {
    if (!IsInteractable()) return;
    Rect r = LocalRect();
    if (r.w <= 0.0f) return;
    Vec2 local = WorldToLocal(canvas);
    SetNormalizedValue((local.x - r.x) / r.w);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::OnBeginDrag(const PointerEvent& e) { SetFromPointer(e.position); }

void Slider::OnDrag(const PointerEvent& e, Vec2) { SetFromPointer(e.position); }

void Slider::RefreshVisuals() {
    float t = NormalizedValue();
    if (!fillPath_.empty()) {
        if (Image* fill = FindAs<Image>(fillPath_)) {
            if (fill->Type() == ImageType::Filled) {
                fill->SetFillAmount(t);
            } else {
                // Width grows from the fill's left edge.
                if (fillFullWidth_ < 0.0f) fillFullWidth_ = fill->Size().x;
                // The left edge is taken before anchors and size change, then the position is
                // rebuilt from it. With the edge at 0, pivot 0.5 and full width 200, t = 0.25
                // gives width 50 and position 25.
                Rect before = fill->LocalRect();
                float left = fill->Position().x + before.x;
                if (fill->HasAnchors()) fill->ClearAnchors();
                fill->SetSize({fillFullWidth_ * t, fill->Size().y});
                fill->SetPosition({left + fill->Pivot().x * fill->Size().x, fill->Position().y});
            }
        }
    }
    if (!handlePath_.empty()) {
        if (Node* handle = Find(handlePath_)) {
            Rect r = LocalRect();
            // The handle's parent is the slider or a track laid over it.
            Vec2 world = LocalToWorld({r.x + r.w * t, 0.0f});
            Node* parent = handle->Parent();
            Vec2 inParent = parent ? parent->WorldToLocal(world) : world;
            if (handle->HasAnchors()) handle->ClearAnchors();
            handle->SetPosition({inParent.x, handle->Position().y});
        }
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    RefreshVisuals();
}

void Slider::ReadProperties(const nlohmann::json& props) {
    Selectable::ReadProperties(props);
    props::Read(props, "minValue", min_);
    props::Read(props, "maxValue", max_);
    props::Read(props, "wholeNumbers", whole_);
    props::Read(props, "fill", fillPath_);
    props::Read(props, "handle", handlePath_);
    if (auto v = props::Float(props, "value")) value_ = *v;
    // Clamped even when "value" is absent, because the range or rounding read above may no longer
    // admit the old value.
    value_ = Clamp(value_);
}

void Slider::OnLayoutLoaded(const nlohmann::json&) { RefreshVisuals(); }

std::unique_ptr<Node> Slider::CloneSelf() const {
    auto copy = std::make_unique<Slider>(Name());
    CopySelectableStateTo(*copy);
    copy->value_ = value_;
    copy->min_ = min_;
    copy->max_ = max_;
    copy->whole_ = whole_;
    copy->fillPath_ = fillPath_;
    copy->handlePath_ = handlePath_;
    // The source's fill may already be narrowed; measuring it again in the copy would take that
    // width as the full one.
    copy->fillFullWidth_ = fillFullWidth_;
    return copy;
}

}  // namespace pellino::engine
