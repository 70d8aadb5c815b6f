#pragma once
// ToastController: one short message on screen.
//
// Show pops the body from scale 0.6 to 1 over 0.35 s (out-bounce). An auto-hiding
// toast then stays 3 s, fades out over 0.35 s (linear) and destroys itself; one
// without auto-hide stays until it is replaced or hidden. A toast is used as a
// template: every message gets a fresh copy (Clone) so an old sequence never touches
// the new one.
//
// The panel fits the message: a short one gets a pill just wider than its text, a long one
// wraps inside MaxWidth (clear of the screen's sides) and the panel grows to its lines.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Tween.h"

namespace pellino::engine {
class Text;
}

namespace pellino::app {

class ToastController : public engine::Node {
public:
    static constexpr float PopSeconds = 0.35f;
    static constexpr float StaySeconds = 3.0f;
    static constexpr float FadeSeconds = 0.35f;
    static constexpr float PopFromScale = 0.6f;
    // Panel measures on the 1080-wide canvas.
    static constexpr float MaxWidth = 940.0f;
    static constexpr float MinWidth = 360.0f;
    static constexpr float MinHeight = 132.0f;
    static constexpr float PaddingX = 60.0f;
    static constexpr float PaddingY = 38.0f;

    explicit ToastController(std::string name = "Toast");
    std::string_view TypeName() const override { return "ToastController"; }

    void Show(const std::string& ToastMessage, bool IsAutoHide);
    void Hide();

    // The body ("goToast": a fade group holding the text).
    engine::Node& Body() const { return *goToast; }
    std::string Message() const;

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void BindParts();
    // Sizes the panel, its background and the text to the message.
    void FitToMessage();
    engine::Node* goToast = nullptr;
    engine::Text* txtMessage_ = nullptr;
    engine::Node* background_ = nullptr;
    engine::Sequence sequence_;
};

}  // namespace pellino::app
