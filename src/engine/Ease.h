#pragma once
// Easing curves for tweens: the standard Penner set. Every curve maps 0 to 0
// and 1 to 1 exactly, so a tween always lands on its end value.
#include <optional>
#include <string_view>

namespace pellino::engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// Value of the curve at t (t is clamped to 0..1). Back curves overshoot with
// the usual 1.70158; elastic ones use a period of 0.3 (0.45 for in-out).
float EaseValue(Ease ease, float t);

// The curve's name as written in layout files ("OutBounce"), and back.
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace pellino::engine
