#pragma once
// GameRuleDialogController: the plain rules dialog of the game screen.
//
// InitDialog(game) shows the rules of that game (Ludo, otherwise Snakes and Ladders)
// in front of its siblings; BtnOff (the backdrop) and BtnClose hide it. The texts are
// the game's own rules as played on the device.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Text;
}

namespace pellino::gameui {

class GameRuleDialogController : public engine::Node {
public:
    explicit GameRuleDialogController(std::string name = "GameRuleDialog");
    std::string_view TypeName() const override { return "GameRuleDialogController"; }

    void InitDialog(app::Game game);
    void HideDialog();

    // The rules text shown for a game.
    static std::string_view RulesText(app::Game game);
    // Opens the rules dialog of the scene `anyNode` belongs to; false (and an error in
    // the log) when that scene has none.
    static bool OpenIn(engine::Node& anyNode, app::Game game);

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Text* TxtTitle = nullptr;
    engine::Text* TxtRules = nullptr;
};

}  // namespace pellino::gameui
