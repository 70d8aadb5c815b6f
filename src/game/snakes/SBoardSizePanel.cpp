/*
 * Fades the board in and sizes its cells shortly after the panel is shown. Start and later enables
 * both go through Restart, which runs SizeBoard as the one pending routine.
 */
#include "game/snakes/SBoardSizePanel.h"

#include "engine/Tween.h"

namespace pellino::snakes {

SBoardSizePanel::SBoardSizePanel(std::string name) : Node(std::move(name)) {}

void SBoardSizePanel::EnsureParts() {
    if (!BoardPanel) BoardPanel = FindDeep("BoardPanel");
    if (!BoardCellPanel) BoardCellPanel = FindDeep("BoardCellPanel");
}

engine::Vec2 SBoardSizePanel::CellSize() const {
    if (!BoardCellPanel) return {};
    // The margins are canvas units; the cells live in the board's own (scaled) units.
    const engine::Transform2D world = BoardCellPanel->WorldTransform();
    const float sx = engine::Vec2(world.a, world.b).Length();
    const float sy = engine::Vec2(world.c, world.d).Length();
    if (sx <= 0.0f || sy <= 0.0f) return {};
    const engine::Vec2 s = BoardCellPanel->Size();
    // A width of 514 at scale 2 is 1028 canvas units: (1028 - 28) / 10 gives 100, and dividing by
    // the scale gives 50 board units.
    return {(s.x * sx - 28.0f) / 10.0f / sx, (s.y * sy - 23.0f) / 10.0f / sy};
}

void SBoardSizePanel::OnEnable() {
    if (BoardPanel) BoardPanel->SetAlpha(0.0f);
    // On the first enable Start has not run yet and will do this itself; later enables get no
    // Start.
    if (Started()) Restart();
}

void SBoardSizePanel::Start() { Restart(); }

void SBoardSizePanel::Restart() {
    StopRoutine(pending_);
    pending_ = StartRoutine(SizeBoard());
}

engine::Routine SBoardSizePanel::SizeBoard() {
    co_await engine::Wait(StartDelay);
    if (BoardPanel) engine::Tween::Fade(*BoardPanel, 1.0f, FadeTime);
    if (!BoardCellPanel) co_return;
    const engine::Vec2 size = CellSize();
    for (const auto& cell : BoardCellPanel->Children()) cell->SetSize(size);
}

std::unique_ptr<engine::Node> SBoardSizePanel::CloneSelf() const {
    auto copy = std::make_unique<SBoardSizePanel>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

}  // namespace pellino::snakes
