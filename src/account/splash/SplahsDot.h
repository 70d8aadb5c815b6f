#pragma once
// A decorative dot of the splash: when shown it pops to full size and full
// opacity, then shrinks to nothing over 1.5 s (in-out bounce) while fading
// out over the same time, and hides itself when the fade ends.
#include "engine/widgets/Image.h"

namespace pellino::account {

class SplahsDot : public engine::Image {
public:
    std::string_view TypeName() const override { return "SplahsDot"; }
    static constexpr float kDuration = 1.5f;

protected:
    void OnEnable() override;
    std::unique_ptr<engine::Node> CloneSelf() const override;
};

}  // namespace pellino::account
