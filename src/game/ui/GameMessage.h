#pragma once
// GameMessage: the message layer of the game screen.
//
// ShowToast: at most one toast at a time (a fresh copy of the toast template each
// time); any toast also hides the waiting toast and stops its countdown.
// ShowGameWaitingToast(message, seconds): a panel with the message; with seconds
// above 0 it counts seconds, seconds-1, ..., 0 at one-second steps, a clock tick
// each, the text being the message followed by the number; it then stays on 0
// until hidden.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/Node.h"
#include "engine/Routine.h"

namespace pellino::engine {
class Text;
}
namespace pellino::app {
class ToastController;
}

namespace pellino::gameui {

class GameMessage : public engine::Node {
public:
    explicit GameMessage(std::string name = "GameMessage");
    std::string_view TypeName() const override { return "GameMessage"; }

    void ShowToast(const std::string& Message, bool IsAutoHide);
    void ShowGameWaitingToast(const std::string& Message, int WaitSeconds);
    void HideGameWaitingToast();

    // Toasts still on screen (at most one).
    std::vector<engine::Handle<app::ToastController>> ToastObjectList() const;
    bool IsWaitingToastShown() const;
    std::string WaitingText() const;

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Routine CountDown(std::string message, int seconds);
    void StopCountDown();

    app::ToastController* Toast = nullptr;  // the template (kept hidden)
    std::vector<engine::Handle<app::ToastController>> toastObjects_;
    engine::Node* GameWaitingToastPanel = nullptr;
    engine::Text* TxtWaitingMessage = nullptr;
    engine::RoutineHandle countDown_;
};

}  // namespace pellino::gameui
