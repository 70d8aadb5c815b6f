#pragma once
// HomePanel: one coloured home area of the board. It holds the colour's path (57 cells), the four
// home spots, the player's name, the rank display and the exit-player mark, and blinks while its
// player is on turn.
#include "game/ludo/LudoTable.h"
#include <optional>
#include <string>
#include <vector>

#include "app/Enums.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"

namespace pellino::engine {
class Text;
}

namespace pellino::ludo {

class Cell;

class HomePanel : public engine::Node {
public:
    static constexpr float BlinkTime = 0.7f;

    explicit HomePanel(std::string name = "HomePanel");
    std::string_view TypeName() const override { return "HomePanel"; }

    // ---- parts and data (declaration order) -----------------------------
    engine::Image* ImgBackground = nullptr;
    engine::Text* TxtName = nullptr;
    std::vector<engine::Image*> pawnPositions;  // 4 home spots, indexed by pawn id
    std::vector<Cell*> Path;
    int id = 0;
    engine::Node* WinnerPanel = nullptr;
    engine::Image* ImgCrown = nullptr;
    engine::Image* ImgRank = nullptr;
    engine::Node* ExitPlayerPanel = nullptr;
    engine::Node* chatPanel = nullptr;
    app::PinColor homeColor = app::PinColor::red;
    std::vector<engine::Node*> ChatItemList;

    int Id() const { return id; }
    app::PinColor HomeColor() const { return homeColor; }

    void SetName(const std::optional<std::string>& name);
    const std::string& PlayerName() const;
    void SetNameRotation(float angle);
    void SetColor(app::PinColor color);
    void SetBlink(bool on);
    bool IsBlinking() const { return blink_.IsActive(); }
    // Home spot of a pawn in world space; nothing without home spots.
    std::optional<engine::Vec2> GetPawnPosition(int PawnIndex) const;
    const std::vector<Cell*>& GetPath() const;
    void ResetPath();
    void SetAsExitPlayer();
    void Reset();
    void ResetWinPanel();
    void SetRank(int rank);
    void SetChatMessage(const std::string&) {}

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Tween blink_;
};

}  // namespace pellino::ludo
