/*
 * Turns a toggle press into a single number report. BindParts hooks the toggles to OnClickToggle,
 * Init clears them and stores the callback, and SetActivePanel(true) opens the panel; Init alone
 * does not open it. Reset closes the panel and drops the callback.
 */
#include "game/ludo/DiceNumberMasterPanel.h"

#include "engine/widgets/Toggle.h"

namespace pellino::ludo {

namespace {
constexpr std::array<const char*, 6> kToggleNames{"toggleOne", "toggleTwo", "toggleThree",
                                                  "toggleFour", "toggleFive", "toggleSix"};
}

DiceNumberMasterPanel::DiceNumberMasterPanel(std::string name) : Node(std::move(name)) {}

void DiceNumberMasterPanel::BindParts() {
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        toggles[i] = FindDeepAs<engine::Toggle>(kToggleNames[i]);
        if (!toggles[i]) continue;
        const int number = static_cast<int>(i) + 1;
        // Clearing first keeps a second BindParts from reporting one press twice.
        toggles[i]->OnValueChanged.RemoveAllListeners();
        toggles[i]->OnValueChanged.AddListener([this, number](bool on) {
            if (on && usable_) OnClickToggle(number);
        });
    }
    InteractLayer = FindDeep("InteractLayer");
}

void DiceNumberMasterPanel::Init(std::function<void(int)> onClick) {
    for (auto* t : toggles)
        if (t) {
            // Switched off silently, so clearing never runs the value listeners.
            t->SetIsOnWithoutNotify(false);
            t->SetInteractable(true);
        }
    OnClickSelectNumber = std::move(onClick);
}

void DiceNumberMasterPanel::SetActivePanel(bool on) {
    usable_ = on;
    if (InteractLayer) InteractLayer->SetActive(!on);
    if (!on)
        for (auto* t : toggles)
            if (t) t->SetIsOnWithoutNotify(false);
}

void DiceNumberMasterPanel::Reset() {
    SetActivePanel(false);
    OnClickSelectNumber = nullptr;
}

void DiceNumberMasterPanel::OnClickToggle(int Number) {
    // The panel closes before the callback runs, so a callback that reopens it with
    // SetActivePanel(true) is not undone afterwards.
    usable_ = false;
    if (InteractLayer) InteractLayer->SetActive(true);
    if (OnClickSelectNumber) OnClickSelectNumber(Number);
}

std::unique_ptr<engine::Node> DiceNumberMasterPanel::CloneSelf() const {
    auto copy = std::make_unique<DiceNumberMasterPanel>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

}  // namespace pellino::ludo
