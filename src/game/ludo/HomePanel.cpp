/*
 * Paints one home area and shows its player's state. SetColor spreads the colour over the
 * background, the spots and the path cells that carry this home's id, so id, Path and
 * pawnPositions must be filled before it is called. SetRank and SetAsExitPlayer put up the
 * end-of-game marks, and Reset takes those marks down but leaves the name, colour and path alone.
 * ResetPath empties the pawn lists of the path's cells without moving a pawn.
 */
#include "game/ludo/HomePanel.h"

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"
#include "game/ludo/Cell.h"

namespace pellino::ludo {

using engine::Tween;

HomePanel::HomePanel(std::string name) : Node(std::move(name)) {}

void HomePanel::SetName(const std::optional<std::string>& name) {
    if (!TxtName) return;
    const bool has = name && !name->empty();
    TxtName->SetText(has ? *name : std::string());
    // The name's holder is hidden along with an empty name, unless the holder is this panel, since
    // that would hide the whole home.
    if (auto* parent = TxtName->Parent(); parent && parent != this) parent->SetActive(has);
}

const std::string& HomePanel::PlayerName() const {
    // The function returns a reference, so the fallback has to outlive the call.
    static const std::string empty;
    return TxtName ? TxtName->GetText() : empty;
}

void HomePanel::SetNameRotation(float angle) {
    if (TxtName) Tween::Rotate(*TxtName, angle, 0.2f);
}

void HomePanel::SetColor(app::PinColor color) {
    homeColor = color;
    const engine::Color c = app::ApplicationManager::GetColor(color);
    if (ImgBackground) ImgBackground->SetColor(c);
    // The name sits on the coloured band: dark ink on yellow, white on the darker colours.
    if (TxtName) TxtName->SetColor(color == app::PinColor::yellow ? engine::Color::Hex("#3B2F00") : engine::Color::White());
    // Only the first child of a spot is tinted; the spot image keeps its own colour.
    for (engine::Image* spot : pawnPositions) {
        if (!spot || spot->ChildCount() == 0) continue;
        if (auto* inner = dynamic_cast<engine::Image*>(spot->ChildAt(0))) inner->SetColor(c);
    }
    // The path also runs over cells with another homeId, and those must keep their colour.
    for (Cell* cell : Path)
        if (cell && cell->isColored && cell->homeId == id) cell->SetColor(c);
    for (Cell* cell : Path)
        if (cell && cell->type == CellType::Arrow && cell->homeId == id) cell->SetIconColor(c);
    for (Cell* cell : Path)
        if (cell && cell->type == CellType::Star && cell->homeId == id) cell->SetIconColor(c);
}

void HomePanel::SetBlink(bool on) {
    blink_.Kill();
    if (!ImgBackground) return;
    // A fade cut short leaves the background partly transparent, so full alpha is restored before
    // stopping or starting again.
    ImgBackground->SetAlpha(1.0f);
    if (!on) return;
    // Restart makes each round fade from 1 to 0.5 in 0.7 seconds and then jump back to 1.
    blink_ = Tween::Fade(*ImgBackground, 0.5f, BlinkTime).Loops(-1, engine::LoopType::Restart);
}

std::optional<engine::Vec2> HomePanel::GetPawnPosition(int PawnIndex) const {
    if (pawnPositions.empty()) {
        spdlog::warn("Pawn Position is empty need to assign!");
        return std::nullopt;
    }
    // With four spots, indices 0 to 3 are valid; -1, 4 or an unassigned spot gives no position.
    if (PawnIndex < 0 || PawnIndex >= static_cast<int>(pawnPositions.size()) || !pawnPositions[PawnIndex])
        return std::nullopt;
    return pawnPositions[static_cast<std::size_t>(PawnIndex)]->WorldPosition();
}

const std::vector<Cell*>& HomePanel::GetPath() const {
    static const std::vector<Cell*> empty;
    if (Path.empty()) {
        spdlog::warn("Path is empty need to assign!");
        return empty;
    }
    return Path;
}

void HomePanel::ResetPath() {
    for (Cell* cell : Path)
        if (cell) cell->Reset();
}

void HomePanel::SetAsExitPlayer() {
    if (ExitPlayerPanel) ExitPlayerPanel->SetActive(true);
    SetName(std::string());
    SetBlink(false);
}

void HomePanel::Reset() {
    ResetWinPanel();
    if (ExitPlayerPanel) ExitPlayerPanel->SetActive(false);
}

void HomePanel::ResetWinPanel() {
    if (WinnerPanel) WinnerPanel->SetActive(false);
    if (ImgRank) ImgRank->SetActive(false);
    if (ImgCrown) ImgCrown->SetActive(false);
}

void HomePanel::SetRank(int rank) {
    // Rank 0 does not open the winner panel, though the rank picture below is still set and shown.
    if (rank != 0 && WinnerPanel) WinnerPanel->SetActive(true);
    if (ImgRank) {
        ImgRank->SetSprite(app::ApplicationManager::GetWinnerRank(rank));
        ImgRank->SetActive(true);
    }
    if (ImgCrown) {
        // First place shows the crown, second and third hide it, and any other rank leaves it
        // unchanged.
        if (rank == 1) ImgCrown->SetActive(true);
        else if (rank == 2 || rank == 3) ImgCrown->SetActive(false);
    }
}

std::unique_ptr<engine::Node> HomePanel::CloneSelf() const {
    // Part pointers, spots and path are not copied, because they refer to nodes of the source
    // panel.
    auto copy = std::make_unique<HomePanel>(Name());
    CopyNodeStateTo(*copy);
    copy->id = id;
    copy->homeColor = homeColor;
    return copy;
}

}  // namespace pellino::ludo
