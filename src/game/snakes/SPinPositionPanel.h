#pragma once
// SPinPositionPanel: the start area where each seat's pawn waits before a six
// brings it onto cell 1. A horizontal layout group places the slots of the
// players in the game; 0.1 s later the group is switched off so the slots keep
// ("freeze") those positions while pawns come and go.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Routine.h"

namespace pellino::engine {
class HorizontalLayoutGroup;
}

namespace pellino::snakes {

class SPinPositionPanel : public engine::Node {
public:
    static constexpr float SlotWidth = 320.0f;
    static constexpr float SlotHeight = 110.0f;

    explicit SPinPositionPanel(std::string name = "SPinPositionPanel");
    std::string_view TypeName() const override { return "SPinPositionPanel"; }

    engine::HorizontalLayoutGroup* LayoutGroup = nullptr;
    std::vector<engine::Node*> Positions;  // four slots

    void SetMaxPlayer(int MaxPlayer);
    // The slot object, or nullptr outside 0..3.
    engine::Node* GetPosition(int Pos) const;
    bool IsActive() const { return ActiveSelf(); }
    void SetActive(bool on) { engine::Node::SetActive(on); }
    bool IsLayoutFrozen() const;

    void EnsureParts();
    void OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Routine FreezeLayout();
    engine::RoutineHandle freeze_;
};

}  // namespace pellino::snakes
