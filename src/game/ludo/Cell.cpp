/*
 * Builds a board square from layout data, draws its icon and splash, and keeps the pawns standing
 * on it spread out. AddPinToTile and RemovePinToTile change the pawn list and then call
 * SetPinPositions, which asks ArrangePawnsOnCell for an order and targets, reorders the list to
 * match and animates the pawns there. RemovePin and Reset change the list alone, so the remaining
 * pawns keep their places until the next arrangement. ReadProperties has to come before
 * EnsureParts, since the icon depends on the type and arrow read there.
 */
#include "game/ludo/Cell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "engine/Tween.h"
#include "engine/scene/LayoutJson.h"
#include "game/table/Pawn.h"
#include "game/ludo/PawnArrangement.h"

namespace pellino::ludo {

using engine::Color;
using engine::Tween;

namespace {
float ArrowAngle(Arrow a) {
    switch (a) {
        case Arrow::Right: return 90.0f;
        case Arrow::Down: return 180.0f;
        case Arrow::Left: return 270.0f;
        default: return 0.0f;
    }
}
// Copies each pawn's identity and sort index by value, so the arrangement can sort the entries
// without touching the pawns or PawnList.
std::vector<rules::CellPawn> AsCellPawns(const std::vector<Pawn*>& list) {
    std::vector<rules::CellPawn> out;
    out.reserve(list.size());
    for (const Pawn* p : list) out.push_back({p->UserId(), p->ID(), p->SortIndexOnCell()});
    return out;
}
}  // namespace

Cell::Cell(std::string name) : Image(std::move(name)) { SetRaycastTarget(false); }

void Cell::ReadProperties(const nlohmann::json& p) {
    engine::Image::ReadProperties(p);
    namespace L = engine::layout;
    L::Read(p, "homeId", homeId);
    L::Read(p, "id", id);
    L::Read(p, "sortIndex", sortIndex);
    int v = 0;
    // The enums go through an int and change only when Read reports a value, so an absent key
    // keeps the default.
    if (L::Read(p, "cellType", v)) type = static_cast<CellType>(v);
    if (L::Read(p, "arrow", v)) arrow = static_cast<Arrow>(v);
    L::Read(p, "isColored", isColored);
    L::Read(p, "isSafe", isSafe);
    L::Read(p, "IsVertical", IsVertical);
    L::Read(p, "IsSecondAdjusted", IsSecondAdjusted);
}

// Each part is looked for in three steps: the pointer already held, a child of that name, then a
// newly added child. Calling this again therefore adds nothing twice.
void Cell::EnsureParts() {
    const engine::Vec2 size = Size();
    if (!ImgBackground) ImgBackground = FindAs<engine::Image>("ImgBackground");
    if (!ImgBackground) {
        auto& bg = Add<engine::Image>("ImgBackground");
        bg.SetSprite("GamePlay/cell_bg");
        bg.SetSize(size);
        bg.SetRaycastTarget(false);
        ImgBackground = &bg;
    }
    if (!ImgIcon) ImgIcon = FindAs<engine::Image>("ImgIcon");
    if (!ImgIcon) {
        auto& icon = Add<engine::Image>("ImgIcon");
        // The icon leaves a margin inside the square: a cell 50 wide gets an icon 36 wide.
        icon.SetSize(size * 0.72f);
        icon.SetPreserveAspect(true);
        icon.SetRaycastTarget(false);
        icon.SetColor(Color::Hex("#9AA3B5"));
        icon.SetActive(false);
        ImgIcon = &icon;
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
    ShowIcon();
}

void Cell::OnEnable() { ShowIcon(); }

// Types other than Star and Arrow leave the icon as it is, so changing a cell away from those
// types does not hide an icon already shown.
void Cell::ShowIcon() {
    if (!ImgIcon) return;
    if (type == CellType::Star) {
        ImgIcon->SetSprite(app::ApplicationManager::GetStarIcon());
        ImgIcon->SetActive(true);
    } else if (type == CellType::Arrow) {
        ImgIcon->SetSprite(app::ApplicationManager::GetArrowIcon());
        ImgIcon->SetRotation(ArrowAngle(arrow));
        ImgIcon->SetActive(true);
    }
}

void Cell::SetColor(Color color) {
    engine::Image::SetColor(color);
    if (ImgBackground) {
        ImgBackground->SetColor(color);
        ImgBackground->SetActive(false);
    }
}

void Cell::SetIconColor(Color color) {
    if (ImgIcon) ImgIcon->SetColor(color);
}

void Cell::Blink(Color color) {
    if (!splashDot) return;
    // A fade still running from an earlier blink would fight the new one, and its completion could
    // hide the dot too early.
    engine::TweenManager::Instance().KillTweensOf(*splashDot);
    splashDot->SetColor(color);
    splashDot->SetAlpha(0.9f);
    splashDot->SetScale(0.6f);
    splashDot->SetActive(true);
    // The completion callback holds a handle instead of the pointer, because the dot may be
    // destroyed before the fade ends.
    auto dot = splashDot->GetHandleAs<engine::Image>();
    Tween::Scale(*splashDot, 1.25f, 0.3f).Ease(engine::Ease::OutQuad);
    Tween::Fade(*splashDot, 0.0f, 0.3f).OnComplete([dot] {
        if (dot) dot->SetActive(false);
    });
}

void Cell::AddPinToTile(Pawn& pawn) {
    auto same = std::find_if(PawnList.begin(), PawnList.end(), [&](const Pawn* p) {
        return p->UserId() == pawn.UserId() && p->ID() == pawn.ID();
    });
    // The match is by owner and pawn id, so another object for the same pawn is replaced as well.
    // The removal rebuilds PawnList, so the iterator must not be used after this line.
    if (same != PawnList.end()) RemovePinToTile(*same);
    PawnList.push_back(&pawn);
    // The index is the list size after the push: a pawn joining two others gets 3.
    pawn.SetSortIndexOnCell(static_cast<int>(PawnList.size()));
    SetPinPositions();
}

void Cell::RemovePinToTile(Pawn* pawn) {
    if (pawn) RemovePin(*pawn);
    SetPinPositions();
}

// Compares addresses, not ids, and does nothing when the pawn is not on this cell.
void Cell::RemovePin(Pawn& pawn) { std::erase(PawnList, &pawn); }

void Cell::SetPinPositions() {
    auto entries = AsCellPawns(PawnList);
    const CellGeometry geometry{{Position().x, Position().y}, IsVertical, IsSecondAdjusted};
    // The call sorts the entries in place, and its targets follow that sorted order.
    const auto targets = ArrangePawnsOnCell(geometry, entries);
    // Put the pawn list into the order the rules sorted the entries into.
    std::vector<Pawn*> ordered;
    ordered.reserve(entries.size());
    for (const auto& e : entries) {
        // Pawns already taken are skipped, so two entries with equal ids pick two different pawns
        // instead of the same one twice.
        auto it = std::find_if(PawnList.begin(), PawnList.end(), [&](const Pawn* p) {
            return p->UserId() == e.OwnerId && p->ID() == e.PawnId &&
                   std::find(ordered.begin(), ordered.end(), p) == ordered.end();
        });
        if (it != PawnList.end()) ordered.push_back(*it);
    }
    PawnList = std::move(ordered);

    const std::size_t n = PawnList.size();
    for (std::size_t i = 0; i < n; ++i) {
        Pawn& pawn = *PawnList[i];
        const auto& t = targets[i];
        engine::Node& node = pawn;
        // A lone pawn ignores its target and returns to the cell's own position at full size,
        // which undoes any earlier spreading.
        if (n == 1) {
            Tween::Move(node, Position(), ArrangeTime);
            Tween::Scale(node, 1.0f, ArrangeTime);
            pawn.SetRestScale(1.0f);
            continue;
        }
        Tween::Scale(node, t.Scale, ArrangeTime);
        pawn.SetRestScale(t.Scale);
        // X and Y run as separate tweens, and each setter reads the other coordinate afresh so
        // neither overwrites the other's progress. The handle covers a pawn destroyed midway.
        auto h = node.GetHandle();
        if (t.MoveX)
            Tween::To([h] { return h ? h->Position().x : 0.0f; },
                      [h](float x) { if (h) h->SetPosition({x, h->Position().y}); }, t.X, ArrangeTime)
                .SetTarget(node);
        if (t.MoveY)
            Tween::To([h] { return h ? h->Position().y : 0.0f; },
                      [h](float y) { if (h) h->SetPosition({h->Position().x, y}); }, t.Y, ArrangeTime)
                .SetTarget(node);
    }
}

std::unique_ptr<engine::Node> Cell::CloneSelf() const {
    // The pawn list and part pointers are left out, because they refer to the source cell's pawns
    // and children.
    auto copy = std::make_unique<Cell>(Name());
    CopyImageStateTo(*copy);
    copy->homeId = homeId;
    copy->id = id;
    copy->sortIndex = sortIndex;
    copy->type = type;
    copy->arrow = arrow;
    copy->isColored = isColored;
    copy->isSafe = isSafe;
    copy->IsVertical = IsVertical;
    copy->IsSecondAdjusted = IsSecondAdjusted;
    return copy;
}

}  // namespace pellino::ludo
