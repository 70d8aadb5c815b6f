#pragma once
// GameController: the switch on the game screen. When the screen starts it reads the game settings
// record, stores its game type, game and play type back, and starts the Ludo root or the Snakes and
// Ladders root (each a game controller on the shared frame).

#include <nlohmann/json_fwd.hpp>

#include "app/models/TableInfoModel.h"
#include "engine/Node.h"

namespace pellino::table {

class GameController : public engine::Node {
public:
    explicit GameController(std::string name = "GameController");
    std::string_view TypeName() const override { return "GameController"; }

    engine::Node* Ludo = nullptr;
    engine::Node* SnakeAndLadders = nullptr;

    void OnLayoutLoaded(const nlohmann::json& props);
    // Chooses and starts the game from the stored settings record (run once when the screen starts,
    // unless a program already chose with a record of its own).
    void ChooseGame();
    void ChooseGame(const app::TableInfoModel& table);

protected:
    void Start() override;

private:
    bool chosen_ = false;
};

}  // namespace pellino::table
