#pragma once
// DiceNumberMasterPanel: the number chooser of online turns (six toggles for 1..6 and a layer that
// blocks them). One choice per opening: the first toggle switched on blocks the rest and reports.
#include "game/ludo/LudoTable.h"
#include <array>
#include <functional>

#include "engine/Node.h"

namespace pellino::engine {
class Toggle;
}

namespace pellino::ludo {

class DiceNumberMasterPanel : public engine::Node {
public:
    explicit DiceNumberMasterPanel(std::string name = "DiceNumberMasterPanel");
    std::string_view TypeName() const override { return "DiceNumberMasterPanel"; }

    std::array<engine::Toggle*, 6> toggles{};  // toggleOne .. toggleSix
    engine::Node* InteractLayer = nullptr;
    std::function<void(int)> OnClickSelectNumber;

    // Finds toggleOne .. toggleSix and the InteractLayer among the children.
    void BindParts();
    void Init(std::function<void(int)> OnClickSelectNumber);
    void SetActivePanel(bool on);
    void Reset();
    void OnClickToggle(int Number);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    bool usable_ = false;
};

}  // namespace pellino::ludo
