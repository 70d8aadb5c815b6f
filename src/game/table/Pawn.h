#pragma once
// Pawn: one of a seat's four playing pieces, a tappable screen object on the board's pawn layer.
//
// Positions are path indices of the owner's colour: -1 at home, 0..56 on the path (56 = win box).
// Resting size: 1.2 at home, 1 alone on a cell, 1.5 / n when n pawns share a cell. While offered for
// a tap the ring spins and a pawn on the path pulses (1.08 over 0.3 s and back, forever).
//
// The pawn's coordinates are board units in its parent's space; cells live in a sibling layer with
// the same transform, so a cell's local position is where a pawn on it stands.
#include <functional>

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"

namespace pellino::engine {
class Text;
}

namespace pellino::table {

class Rotater;

class Pawn : public engine::Node {
public:
    static constexpr float HomeScale = 1.2f;
    static constexpr float PulseScale = 1.08f;
    static constexpr float PulseTime = 0.3f;
    // The offered pawn's figure hops this far (board units) and back, each way in BounceTime.
    static constexpr float BounceHeight = 0.09f;
    static constexpr float BounceTime = 0.28f;

    explicit Pawn(std::string name = "Pawn");
    std::string_view TypeName() const override { return "Pawn"; }

    // Builds the ring, icon and position text when the layout did not provide them.
    void EnsureParts();
    void OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

    // ---- layout data and parts -----------------------------------------
    int id = 0;
    Rotater* ImgActiveRing = nullptr;
    engine::Image* ImgPawnIcon = nullptr;
    engine::Text* txtPosition = nullptr;

    // ---- properties ----------------------------------------------------
    int ID() const { return id; }
    const std::string& UserId() const { return _UserId; }
    void SetUserId(std::string value) { _UserId = std::move(value); }
    int Position() const { return _Position; }
    void SetPosition(int value);
    void SetActivePositionText(bool on);
    int CellId() const { return _CellId; }
    void SetCellId(int value) { _CellId = value; }
    bool IsWin() const { return _IsWin; }
    void SetIsWin(bool value) { _IsWin = value; }
    bool IsSafe() const { return _IsSafe; }
    void SetIsSafe(bool value) { _IsSafe = value; }
    int SortIndexOnCell() const { return _SortIndexOnCell; }
    void SetSortIndexOnCell(int value) { _SortIndexOnCell = value; }
    int SortIndexOnBoard() const { return _SortIndexOnBoard; }
    void SetSortIndexOnBoard(int value) { _SortIndexOnBoard = value; }
    // The size the pawn rests at (1.2 at home, 1 alone on a cell, 1.5 / n shared); the drawn scale is Node::Scale().
    float RestScale() const { return _Scale; }
    void SetRestScale(float value) { _Scale = value; }
    bool IsEnable() const { return _IsEnable; }
    void SetPawnIocn(const std::string& spritePath);
    void SetIsInteractable(bool on) { engine::Node::SetInteractable(on); }
    void SetIsRaycastEnable(bool on) { engine::Node::SetRaycastTarget(on); }
    // Ring shown and spinning, and the figure bouncing on it, while the pawn is offered.
    void SetIsEnableRotation(bool on);
    // The ring takes the seat's colour, so the offer reads on every square.
    void SetRingColor(engine::Color color);
    bool IsBouncing() const { return bounce_.IsActive(); }
    void SetAsActive(bool on) { engine::Node::SetActive(on); }
    // Pulse on or off (only for a pawn on the path).
    void SetIsScaling(bool on);
    bool IsPulsing() const { return pulse_.IsActive(); }

    // ---- operations ----------------------------------------------------
    void SetAsEnable(std::function<void(Pawn&)> OnClick);
    void Reset();
    // The at-home state; the caller places the pawn on its home spot.
    void SetAsDefault(bool IsJump = false);
    void SetDefaultScale(float value, float delay);
    // One step onto a cell (either game's: it has Position(), Id() and SortIndex()) over evaluateTime at
    // constant speed (with the 1.5 pulse when asked); on arrival the pawn takes the cell's id and sort
    // index, then OnTapTile runs. A time of 0 places the pawn at once.
    template <class CellT>
    void Move(CellT& target, float evaluateTime, bool IsTweenJump, std::function<void()> OnTapTile) {
        StepTo(target, target.Position(), target.Id(), target.SortIndex(), evaluateTime, IsTweenJump, std::move(OnTapTile));
    }
    // A plain glide to a cell, then OnMoveDone; no state change.
    template <class CellT>
    void Move(CellT& target, float evaluateTime, std::function<void()> OnMoveDone) {
        GlideTo(target.Position(), evaluateTime, std::move(OnMoveDone));
    }
    // The step itself: `cell` (which must still exist on arrival) at `localPoint`, with its id and sort index.
    void StepTo(engine::Node& cell, engine::Vec2 localPoint, int cellId, int sortIndex, float evaluateTime,
                bool IsTweenJump, std::function<void()> OnTapTile);
    // A plain glide to a point of the parent's space.
    engine::Tween GlideTo(engine::Vec2 localPoint, float duration, std::function<void()> done);
    // A world point in this pawn's parent space (home spots live elsewhere on the board).
    engine::Vec2 ToParentSpace(engine::Vec2 world) const;

    void OnPointerClick(const engine::PointerEvent& e) override;

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    std::string _UserId;
    int _Position = -1;
    int _CellId = -1;
    bool _IsWin = false;
    bool _IsSafe = true;
    int _SortIndexOnCell = 0;
    int _SortIndexOnBoard = 0;
    float _Scale = HomeScale;
    bool _IsEnable = false;
    std::function<void(Pawn&)> OnClick;
    engine::Tween pulse_;
    engine::Tween bounce_;
};

}  // namespace pellino::table
