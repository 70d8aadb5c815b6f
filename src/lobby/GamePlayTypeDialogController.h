#pragma once
// GamePlayTypeDialogController: the question "play for real-money chips or for free chips?"
// asked before an online or a private table. Turning ToggleCash or ToggleFun on hands
// (CASH or FUN, game, game type) to the handler and hides the dialog; the background and the
// close button hide it without a choice. Hidden, both toggles are off again and the handler is
// dropped, so the next opening starts with nothing chosen.
#include <functional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Toggle;
}  // namespace pellino::engine

namespace pellino::lobby {

class GamePlayTypeDialogController : public engine::Node {
public:
    using Handler = std::function<void(app::PlayType, app::Game, app::GameType)>;

    explicit GamePlayTypeDialogController(std::string name = "GamePlayTypeDialog");
    std::string_view TypeName() const override { return "GamePlayTypeDialogController"; }

    void InitDialog(app::GameType gameType, app::Game game, Handler OnResPlayType);
    void HideDialog();

    engine::Toggle& CashToggle() const { return *ToggleCash; }
    engine::Toggle& FunToggle() const { return *ToggleFun; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Choose(app::PlayType playType);
    void RemoveHandlers();

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Toggle* ToggleCash = nullptr;
    engine::Toggle* ToggleFun = nullptr;
    app::Game game = app::Game::LUDO;
    app::GameType gameType = app::GameType::ONLINE;
    Handler OnResPlayType;
};

}  // namespace pellino::lobby
