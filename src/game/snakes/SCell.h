#pragma once
// SCell: one square of the Snakes and Ladders board. The board picture already
// draws the squares, their numbers and the snakes and ladders, so a cell is an
// invisible position marker over the picture: it knows where a pawn on it
// stands, which snake or ladder starts on it, and which pawns share it.
//
// Cells live in the board's cell layer in board units (origin at the board
// centre); pawns live in a sibling layer with the same transform, so a cell's
// local position is where a lone pawn on it stands. The cell does not own its
// pawns.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/widgets/Image.h"
#include "game/snakes/rules/SBoard.h"
#include "game/snakes/board/SCellStack.h"

namespace pellino::engine {
class Text;
}

namespace pellino::table {
class Pawn;
}

namespace pellino::snakes {

class SCell : public engine::Image {
public:
    static constexpr float ArrangeTime = 0.1f;

    explicit SCell(std::string name = "SCell");
    std::string_view TypeName() const override { return "SCell"; }

    // ---- layout data and parts (declaration order) ----------------------
    int id = 0;
    int sortIndex = 0;
    SCellType type = SCellType::None;
    engine::Image* ImgBackground = nullptr;
    engine::Image* splashDot = nullptr;
    engine::Text* txtPosition = nullptr;
    std::vector<table::Pawn*> PawnList;

    int Id() const { return id; }
    int SortIndex() const { return sortIndex; }
    SCellType Type() const { return type; }

    bool IsSnake() const { return isSnake; }
    void SetIsSnake(bool value) { isSnake = value; }
    bool IsLadder() const { return isLadder; }
    void SetIsLadder(bool value) { isLadder = value; }
    const std::vector<engine::Vec2>& SnakePath() const { return _SnakePath; }
    void SetSnakePath(std::vector<engine::Vec2> worldPoints) { _SnakePath = std::move(worldPoints); }
    int FromPos() const { return _FromPos; }
    void SetFromPos(int value) { _FromPos = value; }
    int ToPos() const { return _ToPos; }
    void SetToPos(int value) { _ToPos = value; }
    int LadderJump() const { return _LadderJump; }
    void SetLadderJump(int value) { _LadderJump = value; }

    // Builds the background, splash and number parts when the layout did not provide them.
    void EnsureParts();
    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

    // Paints the cell's square (a see-through tint over the picture by default).
    void SetCellColor(engine::Color color);
    engine::Color CellColor() const;

    // ---- pawn stacking ----------------------------------------------------
    // A pawn already on the cell (same owner and number) is replaced, not
    // duplicated; the added pawn's SortIndexOnCell is the new count; then the
    // cell is laid out.
    void AddPinToTile(table::Pawn& pawn);
    // Removes the pawn when given, then lays the cell out in any case.
    void RemovePinToTile(table::Pawn* pawn);
    // Removes without laying out.
    void RemovePin(table::Pawn& pawn);
    // One pawn: to the centre at scale 1. Several: fanned out along x at 1.5 / n.
    void SetPinPositions();
    int PawnCount() const { return static_cast<int>(PawnList.size()); }

    void Reset();
    void ResetLevelInfo();
    // Colours the splash marker and shows it; it fades out by itself.
    void Blink(engine::Color color);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    bool isSnake = false;
    bool isLadder = false;
    std::vector<engine::Vec2> _SnakePath;
    int _FromPos = -1;
    int _ToPos = -1;
    int _LadderJump = 0;
    SCellStack stack_;
};

}  // namespace pellino::snakes
