/*
 * Tracks the pawns standing on one board square and arranges them. The stack holds the order and
 * the layout rule, PawnList holds the matching pawn pointers, and AddPinToTile, RemovePin and
 * Reset change the two together. SetPinPositions then turns the stack's slots into short tweens.
 * The snake or ladder data is only stored here; the code that moves pawns reads it.
 */
#include "game/snakes/SCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/scene/LayoutJson.h"
#include "engine/widgets/Text.h"
#include "game/table/Pawn.h"

namespace pellino::snakes {

using engine::Color;
using engine::Tween;
using table::Pawn;

namespace {
constexpr float kSplashTime = 0.35f;
}

SCell::SCell(std::string name) : Image(std::move(name)) {
    SetRaycastTarget(false);
    // The picture underneath shows the square: the cell itself draws nothing.
    SetColor(Color::Clear());
}

void SCell::ReadProperties(const nlohmann::json& p) {
    engine::Image::ReadProperties(p);
    namespace L = engine::layout;
    L::Read(p, "id", id);
    L::Read(p, "sortIndex", sortIndex);
    int v = 0;
    if (L::Read(p, "cellType", v)) type = static_cast<SCellType>(v);
}

// Looks for each part by name before making it, so a second call adds nothing and a part from the
// layout wins.
void SCell::EnsureParts() {
    const engine::Vec2 size = Size();
    if (!ImgBackground) ImgBackground = FindAs<engine::Image>("ImgBackground");
    if (!ImgBackground) {
        auto& bg = Add<engine::Image>("ImgBackground");
        bg.SetSprite("GamePlay/cell_bg");
        bg.SetSize(size);
        bg.SetRaycastTarget(false);
        bg.SetColor(Color::Clear());
        ImgBackground = &bg;
    }
    if (!splashDot) splashDot = FindAs<engine::Image>("splashDot");
    if (!splashDot) {
        auto& dot = Add<engine::Image>("splashDot");
        dot.SetSprite("GamePlay/splash_dot");
        dot.SetSize(size);
        dot.SetRaycastTarget(false);
        dot.SetActive(false);
        splashDot = &dot;
    }
    if (!txtPosition) txtPosition = FindAs<engine::Text>("txtPosition");
    if (!txtPosition) {
        // The picture prints the numbers; the label is kept for boards drawn without them.
        auto& text = Add<engine::Text>("txtPosition", std::to_string(id + 1));
        text.SetSize(size);
        text.SetFontSize(size.y * 0.3f);
        text.SetRaycastTarget(false);
        text.SetActive(false);
        txtPosition = &text;
    }
}

void SCell::SetCellColor(Color color) {
    if (ImgBackground) ImgBackground->SetColor(color);
}

Color SCell::CellColor() const { return ImgBackground ? ImgBackground->GetColor() : Color::Clear(); }

void SCell::AddPinToTile(Pawn& pawn) {
    // The rules' stack decides duplicates and arrival numbers; the list mirrors it.
    auto same = std::find_if(PawnList.begin(), PawnList.end(), [&](const Pawn* p) {
        return p->UserId() == pawn.UserId() && p->ID() == pawn.ID();
    });
    // Both lists drop the earlier entry first, so the pawn is counted once and goes to the back as
    // the latest arrival.
    if (same != PawnList.end()) RemovePin(**same);
    pawn.SetSortIndexOnCell(stack_.Add(pawn.UserId(), pawn.ID()));
    PawnList.push_back(&pawn);
    SetPinPositions();
}

void SCell::RemovePinToTile(Pawn* pawn) {
    if (pawn) RemovePin(*pawn);
    SetPinPositions();
}

void SCell::RemovePin(Pawn& pawn) {
    stack_.Remove(pawn.UserId(), pawn.ID());
    std::erase(PawnList, &pawn);
}

// Matches each stack slot to a pawn by owner and number, then tweens scale and place over
// ArrangeTime. These tweens act on the pawn itself, so a caller that moves the pawn elsewhere
// right away has to stop them.
void SCell::SetPinPositions() {
    const engine::Vec2 at = Position();
    const auto slots = stack_.Layout(at.x);
    std::vector<Pawn*> ordered;
    ordered.reserve(slots.size());
    for (const auto& slot : slots) {
        auto it = std::find_if(PawnList.begin(), PawnList.end(),
                               [&](const Pawn* p) { return p->UserId() == slot.UserId && p->ID() == slot.PawnId; });
        if (it == PawnList.end()) continue;
        Pawn& pawn = **it;
        ordered.push_back(&pawn);
        engine::Node& node = pawn;
        // The rest scale is set at once, while the visible scale follows by tween.
        pawn.SetRestScale(slot.Scale);
        Tween::Scale(node, slot.Scale, ArrangeTime);
        if (slot.MovesToCellCentre) {
            Tween::Move(node, at, ArrangeTime);
            continue;
        }
        // Only x moves: pawns sharing a cell stand side by side on its row.
        auto h = node.GetHandle();
        // The handle is tested on both reads and writes because the pawn may be gone before the
        // tween ends.
        Tween::To([h] { return h ? h->Position().x : 0.0f; },
                  [h](float x) { if (h) h->SetPosition({x, h->Position().y}); }, slot.X, ArrangeTime)
            .SetTarget(node);
    }
    // The list takes the stack's order, and a pawn without a slot drops out of it.
    PawnList = std::move(ordered);
}

// Forgets the pawns but does not move them; whoever calls this places them again.
void SCell::Reset() {
    PawnList.clear();
    stack_.Clear();
}

void SCell::ResetLevelInfo() {
    isSnake = false;
    isLadder = false;
    _FromPos = -1;
    _ToPos = -1;
    _LadderJump = 0;
    _SnakePath.clear();
}

void SCell::Blink(Color color) {
    if (!splashDot) return;
    // A blink still running would fade the new one and then hide the dot through its own end
    // callback.
    engine::TweenManager::Instance().KillTweensOf(*splashDot);
    splashDot->SetColor(color);
    splashDot->SetAlpha(0.85f);
    splashDot->SetScale(0.6f);
    splashDot->SetActive(true);
    auto dot = splashDot->GetHandleAs<engine::Image>();
    Tween::Scale(*splashDot, 1.2f, kSplashTime).Ease(engine::Ease::OutQuad);
    Tween::Fade(*splashDot, 0.0f, kSplashTime).OnComplete([dot] {
        if (dot) dot->SetActive(false);
    });
}

// Copies the identity of the square only: its pawns and its snake or ladder data are not carried
// over.
std::unique_ptr<engine::Node> SCell::CloneSelf() const {
    auto copy = std::make_unique<SCell>(Name());
    CopyImageStateTo(*copy);
    copy->id = id;
    copy->sortIndex = sortIndex;
    copy->type = type;
    return copy;
}

}  // namespace pellino::snakes
