#pragma once
// SBoardSizePanel: sizes the 100 cells to the board and fades the board in.
// When shown, the board is made see-through; when it first becomes live it
// waits 0.1 s (a new start cancels a pending one), fades the board to opaque
// over 0.5 s and gives every cell a size of ((w - 28) / 10, (h - 23) / 10)
// from BoardCellPanel's own rectangle measured in canvas units (the cells
// take it in their board units), so the cells fill a 10 by 10 grid.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"

namespace pellino::snakes {

class SBoardSizePanel : public engine::Node {
public:
    static constexpr float StartDelay = 0.1f;
    static constexpr float FadeTime = 0.5f;

    explicit SBoardSizePanel(std::string name = "SBoardSizePanel");
    std::string_view TypeName() const override { return "SBoardSizePanel"; }

    engine::Node* BoardCellPanel = nullptr;  // the cells' parent
    engine::Node* BoardPanel = nullptr;      // the fading board

    // The cell size BoardCellPanel's rectangle gives.
    engine::Vec2 CellSize() const;
    void EnsureParts();
    void OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

protected:
    void OnEnable() override;
    void Start() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Restart();
    engine::Routine SizeBoard();
    engine::RoutineHandle pending_;
};

}  // namespace pellino::snakes
