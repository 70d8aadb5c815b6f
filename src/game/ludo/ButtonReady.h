#pragma once
// ButtonReady: the ready-to-play button of an online table. Not ready: it pulses (to 1.07 over 0.5 s
// and back, forever), shows the ready picture and "Press To Play Game!"; ready: still, the cancel
// picture and "Cancel To Play". Its state changes only when told (the server's answer), never by the
// press itself.
#include <string_view>

#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"

namespace pellino::engine {
class Text;
}

namespace pellino::ludo {

class ButtonReady : public engine::Button {
public:
    static constexpr float PulseScale = 1.07f;
    static constexpr float PulseSeconds = 0.5f;

    explicit ButtonReady(std::string name = "BtnReady");
    std::string_view TypeName() const override { return "ButtonReady"; }

    engine::Node* ImgReady = nullptr;
    engine::Node* ImgCancel = nullptr;
    engine::Text* TxtReady = nullptr;

    void OnLayoutLoaded(const nlohmann::json&) { BindParts(); }
    void BindParts();
    // Shown in the not-ready state, or hidden (the pulse stops).
    void SetShown(bool on);
    void SetIsReady(bool ready);
    bool IsReady() const { return isReady_; }

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Pulse(bool on);
    bool isReady_ = false;
    engine::Color inkColor_ = engine::Color::Black();
    engine::Tween pulse_;
};

}  // namespace pellino::ludo
