/*
 * Moves a playing piece and switches its tap offer on and off. SetAsEnable stores the click
 * handler, opens the pawn to input and starts the ring, hop and pulse; Reset undoes all of that.
 * The pulse scales the whole pawn while the hop moves only its icon, so the two tweens are held
 * and stopped separately. StepTo commits the cell id and sort index on arrival, whereas the path
 * index is set apart from it through SetPosition.
 */
#include "game/table/Pawn.h"

#include "engine/widgets/Text.h"
#include "game/table/Rotater.h"

namespace pellino::table {

using engine::Tween;
using engine::Vec2;

namespace {
// Pawn parts in board units: the ring lies flat around the base, the figure stands on it.
constexpr Vec2 kHitSize{0.44f, 0.5f};
constexpr Vec2 kRingSize{0.62f, 0.62f};
constexpr Vec2 kIconSize{0.36f, 0.468f};
constexpr Vec2 kIconBase{0.0f, 0.17f};
}  // namespace

Pawn::Pawn(std::string name) : Node(std::move(name)) {
    // A new pawn ignores taps until SetAsEnable turns on both input flags.
    SetSize(kHitSize);
    SetRaycastTarget(false);
    SetInteractable(false);
}

void Pawn::EnsureParts() {
    // Each part is taken from its pointer, then by name from the layout, and built with default
    // looks only when both fail, so repeated calls add no duplicates.
    if (!ImgActiveRing) ImgActiveRing = FindAs<Rotater>("ImgActiveRing");
    if (!ImgActiveRing) {
        auto& ring = Add<Rotater>("ImgActiveRing");
        ring.SetSprite("GamePlay/ring");
        ring.SetSize(kRingSize);
        ring.SetPosition({0.0f, 0.1f});
        ring.SetActive(false);
        ImgActiveRing = &ring;
    }
    if (!ImgPawnIcon) ImgPawnIcon = FindAs<engine::Image>("ImgPawnIcon");
    if (!ImgPawnIcon) {
        auto& icon = Add<engine::Image>("ImgPawnIcon");
        icon.SetSize(kIconSize);
        // The pivot is at the bottom centre, so kIconBase is where the figure's feet stand on the
        // ring.
        icon.SetPivot({0.5f, 1.0f});
        icon.SetPosition(kIconBase);
        icon.SetPreserveAspect(true);
        ImgPawnIcon = &icon;
    }
    if (!txtPosition) txtPosition = FindAs<engine::Text>("txtPosition");
    if (!txtPosition) {
        auto& text = Add<engine::Text>("txtPosition", "-1");
        text.SetSize({0.4f, 0.2f});
        text.SetFontSize(0.16f);
        text.SetBold(true);
        text.SetColor(engine::Color::White());
        text.SetPosition({0.0f, -0.12f});
        text.SetRaycastTarget(false);
        text.SetActive(false);
        txtPosition = &text;
    }
}

// Sets the path index, not the coordinates. This overload hides the node's own SetPosition, which
// is why placement code here spells out engine::Node::SetPosition.
void Pawn::SetPosition(int value) {
    _Position = value;
    if (txtPosition) txtPosition->SetText(std::to_string(value));
}

void Pawn::SetActivePositionText(bool on) {
    if (txtPosition) txtPosition->SetActive(on);
}

void Pawn::SetPawnIocn(const std::string& spritePath) {
    if (ImgPawnIcon) ImgPawnIcon->SetSprite(spritePath);
}

void Pawn::SetIsEnableRotation(bool on) {
    if (ImgActiveRing) {
        ImgActiveRing->SetActive(on);
        ImgActiveRing->SetSpinning(on);
    }
    // The hop moves only the figure: the pawn's own size and place stay as the rules set them.
    bounce_.Kill();
    if (!ImgPawnIcon) return;
    // The icon goes back to its base before a new hop, so an interrupted one leaves no offset
    // behind. The hop runs between y 0.17 and 0.08.
    ImgPawnIcon->SetPosition(kIconBase);
    if (on)
        bounce_ = Tween::Move(*ImgPawnIcon, {kIconBase.x, kIconBase.y - BounceHeight}, BounceTime)
                      .Ease(engine::Ease::OutQuad)
                      .Loops(-1, engine::LoopType::Yoyo);
}

void Pawn::SetRingColor(engine::Color color) {
    if (ImgActiveRing) ImgActiveRing->SetColor(color);
}

void Pawn::SetIsScaling(bool on) {
    // A pawn at home never pulses, and withdrawing the offer leaves its size alone.
    if (_Position == -1) return;
    if (on) {
        pulse_.Kill();
        pulse_ = Tween::Scale(*this, PulseScale, PulseTime).Loops(-1, engine::LoopType::Yoyo);
    } else {
        pulse_.Kill();
        // This ends every tween on the pawn, a move in progress included, before easing back to
        // the resting size, for example 0.75 when two pawns share a cell.
        engine::TweenManager::Instance().KillTweensOf(*this);
        Tween::Scale(*this, _Scale, 0.1f);
    }
}

void Pawn::SetAsEnable(std::function<void(Pawn&)> onClick) {
    SetIsScaling(true);
    _IsEnable = true;
    SetIsInteractable(true);
    SetIsRaycastEnable(true);
    SetIsEnableRotation(true);
    OnClick = std::move(onClick);
}

// Ends the offer only; the path index, cell and resting size stay, unlike in SetAsDefault.
void Pawn::Reset() {
    SetIsScaling(false);
    _IsEnable = false;
    SetIsInteractable(false);
    SetIsRaycastEnable(false);
    SetIsEnableRotation(false);
    OnClick = nullptr;
}

void Pawn::SetAsDefault(bool) {
    SetAsActive(true);
    SetIsInteractable(false);
    SetIsRaycastEnable(false);
    _IsSafe = true;
    _SortIndexOnCell = 0;
    _SortIndexOnBoard = 0;
    SetPosition(-1);
    _CellId = -1;
    // The drawn scale and the resting scale are set together, so a later return to rest does not
    // change the size of a pawn at home.
    engine::Node::SetScale(HomeScale);
    _Scale = HomeScale;
}

void Pawn::SetDefaultScale(float value, float delay) { Tween::Scale(*this, value, delay); }

void Pawn::StepTo(engine::Node& cell, Vec2 localPoint, int cellId, int sortIndex, float evaluateTime,
                  bool IsTweenJump, std::function<void()> OnTapTile) {
    auto target = cell.GetHandle();
    auto self = GetHandleAs<Pawn>();
    if (evaluateTime <= 0.0f) {
        // Placement from data: no animation, the pawn is on the cell at once.
        engine::Node::SetPosition(localPoint);
        SetCellId(cellId);
        SetSortIndexOnBoard(sortIndex);
        if (OnTapTile) OnTapTile();
        return;
    }
    // Until arrival the pawn still reports its previous cell. If the pawn or the target cell is
    // gone by then, nothing is committed and the callback does not run.
    Tween::Move(*this, localPoint, evaluateTime).OnComplete([self, target, cellId, sortIndex, done = std::move(OnTapTile)] {
        if (!self || !target) return;
        self->SetCellId(cellId);
        self->SetSortIndexOnBoard(sortIndex);
        if (done) done();
    });
    if (IsTweenJump) {
        // The jump shares the move's time: with 0.2 s the pawn grows to 1.5 in 0.1 s and shrinks
        // to 1 in the next 0.1 s, landing as the move ends.
        auto seq = Tween::Sequence(*this);
        seq.Append(Tween::Scale(*this, 1.5f, evaluateTime / 2.0f));
        seq.Append(Tween::Scale(*this, 1.0f, evaluateTime / 2.0f));
    }
}

Tween Pawn::GlideTo(Vec2 localPoint, float duration, std::function<void()> done) {
    if (duration <= 0.0f) {
        engine::Node::SetPosition(localPoint);
        if (done) done();
        // The callback has already run here, and the caller gets an empty tween.
        return {};
    }
    return Tween::Move(*this, localPoint, duration).OnComplete([done = std::move(done)] {
        if (done) done();
    });
}

Vec2 Pawn::ToParentSpace(Vec2 world) const { return Parent() ? Parent()->WorldToLocal(world) : world; }

void Pawn::OnPointerClick(const engine::PointerEvent&) {
    if (_IsEnable && OnClick) {
        // The handler is copied because it may call Reset, which clears OnClick while the call is
        // still running.
        auto fn = OnClick;
        fn(*this);
    }
}

std::unique_ptr<engine::Node> Pawn::CloneSelf() const {
    auto copy = std::make_unique<Pawn>(Name());
    CopyNodeStateTo(*copy);
    // Only the id is added to the node state. The path index, cell, click handler and tweens start
    // at their defaults in the copy.
    copy->id = id;
    return copy;
}

}  // namespace pellino::table
