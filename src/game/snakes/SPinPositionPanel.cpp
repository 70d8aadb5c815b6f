/*
 * Lays out the waiting slots for the number of players and then fixes them in place. EnsureParts
 * must run before SetMaxPlayer, which shows the needed slots, applies the group's layout and
 * starts the routine that switches the group off after a delay.
 */
#include "game/snakes/SPinPositionPanel.h"

#include <string>

#include "engine/widgets/LinearLayoutGroup.h"
#include "game/snakes/board/SSeatLayout.h"

namespace pellino::snakes {

SPinPositionPanel::SPinPositionPanel(std::string name) : Node(std::move(name)) {}

void SPinPositionPanel::EnsureParts() {
    if (!LayoutGroup) LayoutGroup = FindDeepAs<engine::HorizontalLayoutGroup>("LayoutGroup");
    if (!LayoutGroup) {
        auto& group = Add<engine::HorizontalLayoutGroup>("LayoutGroup");
        // The group copies the panel's size as it is now, so the panel must be sized before this
        // runs.
        group.SetSize(Size());
        group.SetAlignment(engine::ChildAlignment::MiddleCenter);
        LayoutGroup = &group;
    }
    if (Positions.empty()) {
        for (int i = 0; i < SStartAreaLayout::SlotCount; ++i) {
            const std::string name = "Pos" + std::to_string(i);
            // Slots are matched by name, so Positions[2] is "Pos2" whether loaded or made.
            engine::Node* slot = LayoutGroup->FindChild(name);
            if (!slot) {
                slot = &LayoutGroup->Add<engine::Node>(name);
                slot->SetSize({SlotWidth, SlotHeight});
            }
            Positions.push_back(slot);
        }
    }
}

void SPinPositionPanel::SetMaxPlayer(int MaxPlayer) {
    if (!LayoutGroup) return;
    const SStartAreaLayout layout = SSeatLayout::StartArea(MaxPlayer);
    // An earlier call may have left the group frozen.
    LayoutGroup->SetLayoutEnabled(true);
    for (size_t i = 0; i < Positions.size() && i < layout.SlotVisible.size(); ++i)
        Positions[i]->SetActive(layout.SlotVisible[i]);
    // Without a spacing for this player count, the group keeps the one it has.
    if (layout.Spacing) LayoutGroup->SetSpacing(*layout.Spacing);
    LayoutGroup->ApplyLayout();
    // A later call restarts the wait, so only the last player count freezes.
    StopRoutine(freeze_);
    freeze_ = StartRoutine(FreezeLayout());
}

engine::Routine SPinPositionPanel::FreezeLayout() {
    co_await engine::Wait(SStartAreaLayout::FreezeDelay);
    if (LayoutGroup) LayoutGroup->SetLayoutEnabled(false);
}

bool SPinPositionPanel::IsLayoutFrozen() const { return LayoutGroup && !LayoutGroup->LayoutEnabled(); }

// Before EnsureParts the list is empty, so every index gives nullptr.
engine::Node* SPinPositionPanel::GetPosition(int Pos) const {
    if (Pos < 0 || Pos >= static_cast<int>(Positions.size())) return nullptr;
    return Positions[static_cast<size_t>(Pos)];
}

std::unique_ptr<engine::Node> SPinPositionPanel::CloneSelf() const {
    auto copy = std::make_unique<SPinPositionPanel>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

}  // namespace pellino::snakes
