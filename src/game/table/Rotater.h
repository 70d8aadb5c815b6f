#pragma once
// Rotater: the ring around a pawn that may be tapped. While spinning it turns itself by 45 degrees
// about the screen normal on every fixed-step tick of the frame loop.
#include "engine/widgets/Image.h"

namespace pellino::table {

class Rotater : public engine::Image {
public:
    static constexpr float StepDegrees = 45.0f;

    explicit Rotater(std::string name = "ImgActiveRing");
    std::string_view TypeName() const override { return "Rotater"; }

    void SetSpinning(bool on) { spinning_ = on; }
    bool IsSpinning() const { return spinning_; }

    void FixedUpdate(float fixedDeltaTime) override;

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    bool spinning_ = false;
};

}  // namespace pellino::table
