#pragma once
// Slider: a value between MinValue and MaxValue picked along the widget's
// width (volume controls). A press jumps the value to the pointer and a drag
// follows it; the fill (an Image: its fill amount, or its width when it is
// not a filled image) and the handle (moved along the track) show the value.
// WholeNumbers rounds to integers.
//
// Layout properties: "value", "minValue", "maxValue", "wholeNumbers",
// "fill", "handle", plus Selectable's.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/InputHandlers.h"
#include "engine/widgets/Listeners.h"
#include "engine/widgets/Selectable.h"

namespace pellino::engine {

class Slider : public Selectable, public DragHandler {
public:
    explicit Slider(std::string name = {});
    std::string_view TypeName() const override { return "Slider"; }

    Listeners<float> OnValueChanged;

    float Value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float MinValue() const { return min_; }
    float MaxValue() const { return max_; }
    void SetRange(float minValue, float maxValue);
    bool WholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool on);
    // 0..1 along the track.
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void SetFillPath(std::string path) { fillPath_ = std::move(path); RefreshVisuals(); }
    void SetHandlePath(std::string path) { handlePath_ = std::move(path); RefreshVisuals(); }

    void OnPointerDown(const PointerEvent& e) override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e, Vec2 deltaCanvas) override;

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void SetFromPointer(Vec2 canvas);
    void RefreshVisuals();

    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    bool whole_ = false;
    std::string fillPath_;
    std::string handlePath_;
    float fillFullWidth_ = -1.0f;  // the fill's width at a full value (non-filled images)
};

}  // namespace pellino::engine
