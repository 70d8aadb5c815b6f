#pragma once
// Cell: one square of the Ludo board (track cell, home-column cell or win box). It holds references
// to the pawns standing on it, in arrangement order, and spreads them out when several share it.
// The cell does not own its pawns.
#include "game/ludo/LudoTable.h"
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/widgets/Image.h"
#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo {

using rules::Arrow;
using rules::CellType;

class Cell : public engine::Image {
public:
    static constexpr float ArrangeTime = 0.1f;

    explicit Cell(std::string name = "Cell");
    std::string_view TypeName() const override { return "Cell"; }

    // ---- layout data (declaration order) --------------------------------
    int homeId = 0;
    int id = 0;
    int sortIndex = 0;
    CellType type = CellType::None;
    Arrow arrow = Arrow::None;
    engine::Image* ImgIcon = nullptr;
    engine::Image* ImgBackground = nullptr;
    engine::Image* splashDot = nullptr;
    bool isColored = false;
    bool isSafe = false;
    bool IsVertical = false;
    bool IsSecondAdjusted = false;
    std::vector<Pawn*> PawnList;

    int Id() const { return id; }
    int HomeId() const { return homeId; }
    int SortIndex() const { return sortIndex; }
    bool IsSafe() const { return isSafe; }
    bool IsColored() const { return isColored; }
    CellType Type() const { return type; }

    // Builds the background, icon and splash parts when the layout did not provide them.
    void EnsureParts();
    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

    // Colours the cell and its background with the colour and hides the background.
    void SetColor(engine::Color color);
    void SetIconColor(engine::Color color);
    // Splash mark in the colour; it plays its own short animation and hides again.
    void Blink(engine::Color color);

    int PawnCount() const { return static_cast<int>(PawnList.size()); }
    // Empties the list without moving any pawn.
    void Reset() { PawnList.clear(); }
    void AddPinToTile(Pawn& pawn);
    void RemovePinToTile(Pawn* pawn);
    void RemovePin(Pawn& pawn);
    void SetPinPositions();

protected:
    void OnEnable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void ShowIcon();
};

}  // namespace pellino::ludo
