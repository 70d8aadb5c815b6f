/*
 * Supplies the anchor points of one screen slot and mirrors them according to the side the dice
 * are on. EnsureAnchors fills in whatever the layout lacks, and the getters read the anchors in
 * world space, falling back to the slot's own position while an anchor is null.
 */
#include "game/table/LPlayerPositionController.h"

namespace pellino::table {

using engine::Vec2;

LPlayerPositionController::LPlayerPositionController(std::string name) : Node(std::move(name)) {}

void LPlayerPositionController::EnsureAnchors(bool dicePanelRight) {
    // Only x is mirrored: with the dice on the right the profile sits at -95 and the dice at 95,
    // otherwise at 95 and -95.
    const float s = dicePanelRight ? 1.0f : -1.0f;
    auto make = [this](engine::Node*& slot, const char* name, Vec2 at) {
        // An anchor already set or found by name keeps its place; the offset applies only to one
        // created here.
        if (!slot) slot = Find(name);
        if (!slot) {
            slot = &Add<engine::Node>(name);
            slot->SetPosition(at);
        }
    };
    make(ProfilePosition, "ProfilePosition", {-95.0f * s, 0.0f});
    make(DicePanelPosition, "DicePanelPosition", {95.0f * s, 0.0f});
    make(DicePosition, "DicePosition", {95.0f * s, 0.0f});
    // Under the player's name, so the marks never cover it.
    make(SkipTurnPanelPosition, "SkipTurnPanelPosition", {-95.0f * s, 124.0f});
    make(DiceNumberPanelPosition, "DiceNumberPanelPosition", {95.0f * s, 0.0f});
    make(HandIconPosition, "HandIconPosition", {205.0f * s, 0.0f});
    make(HandIconAnimPosition, "HandIconAnimPosition", {180.0f * s, 0.0f});
    make(ReadyPanelPosition, "ReadyPanelPosition", {-95.0f * s, -86.0f});
    diceNumberAlign = dicePanelRight ? NumbersAlign::LEFT : NumbersAlign::RIGHT;
    chatPanelPosition = dicePanelRight ? ChatPanel::LEFT : ChatPanel::RIGHT;
}

std::unique_ptr<engine::Node> LPlayerPositionController::CloneSelf() const {
    auto copy = std::make_unique<LPlayerPositionController>(Name());
    CopyNodeStateTo(*copy);
    // The anchor pointers are left out because they refer to this slot's children; EnsureAnchors
    // can look them up by name in the copy.
    copy->positionIndex = positionIndex;
    copy->diceNumberAlign = diceNumberAlign;
    copy->chatPanelPosition = chatPanelPosition;
    return copy;
}

}  // namespace pellino::table
