#pragma once
// LPlayerPositionController: one screen slot for a player's panels, with the anchor points the seat's
// parts move to when the seat is placed in this slot. Slot k is paired with home area k.
#include "engine/Math.h"
#include "engine/Node.h"
#include "game/table/TableModels.h"

namespace pellino::table {

class LPlayerPositionController : public engine::Node {
public:
    explicit LPlayerPositionController(std::string name = "PlayerPosition");
    std::string_view TypeName() const override { return "LPlayerPositionController"; }

    PositionIndex positionIndex = PositionIndex::_0;
    engine::Node* ProfilePosition = nullptr;
    engine::Node* DicePanelPosition = nullptr;
    engine::Node* DicePosition = nullptr;
    engine::Node* SkipTurnPanelPosition = nullptr;
    engine::Node* DiceNumberPanelPosition = nullptr;
    engine::Node* HandIconPosition = nullptr;
    engine::Node* HandIconAnimPosition = nullptr;
    engine::Node* ReadyPanelPosition = nullptr;
    NumbersAlign diceNumberAlign = NumbersAlign::RIGHT;
    ChatPanel chatPanelPosition = ChatPanel::RIGHT;

    // Accessors: anchor points in world (canvas) space.
    int Index() const { return static_cast<int>(positionIndex); }
    engine::Vec2 GetPosition() const { return At(ProfilePosition); }
    engine::Vec2 GetDicePanelPosition() const { return At(DicePanelPosition); }
    engine::Vec2 GetDicePosition() const { return At(DicePosition); }
    engine::Vec2 GetSkipTurnPanelPosition() const { return At(SkipTurnPanelPosition); }
    engine::Vec2 GetDiceNumberPanelPosition() const { return At(DiceNumberPanelPosition); }
    engine::Vec2 GetHandIconPosition() const { return At(HandIconPosition); }
    engine::Vec2 GetHandIconAnimPosition() const { return At(HandIconAnimPosition); }
    engine::Vec2 GetReadyPanelPosition() const { return At(ReadyPanelPosition); }
    NumbersAlign GetNumbersAlign() const { return diceNumberAlign; }
    ChatPanel GetChatPanelPosition() const { return chatPanelPosition; }

    // Makes the anchor children (offsets from the slot in canvas units) when the layout has none:
    // a slot on the left of the screen puts the dice to the right of the profile, and the reverse.
    void EnsureAnchors(bool dicePanelRight);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Vec2 At(const engine::Node* n) const { return n ? n->WorldPosition() : WorldPosition(); }
};

}  // namespace pellino::table
