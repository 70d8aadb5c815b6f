/*
 * Keeps the settings record of a game against the computer in step with the player and colour
 * toggles, and turns it into a DeviceGameChoice. Colours reach tableInfo.pinColor through the
 * listeners that AddListeners attaches, player counts reach MaxPlayer through OnPlayersToggled.
 * Choice takes the colour from the record but the count from the toggles. BindParts has to come
 * first, since the toggles are dereferenced almost everywhere.
 */
#include "lobby/setup/PlayVsComputerGameSettingsController.h"

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Toggle.h"

namespace pellino::lobby {

using namespace engine;
using app::PinColor;

PlayVsComputerGameSettingsController::PlayVsComputerGameSettingsController(std::string name)
    : DeviceGameSettingsController(std::move(name)) {}

std::unique_ptr<Node> PlayVsComputerGameSettingsController::CloneSelf() const {
    auto copy = std::make_unique<PlayVsComputerGameSettingsController>(Name());
    CopySetupStateTo(*copy);
    return copy;
}

void PlayVsComputerGameSettingsController::BindParts() {
    ToggleRed = &Bind<Toggle>(*this, "ToggleRed");
    ToggleGreen = &Bind<Toggle>(*this, "ToggleGreen");
    ToggleBlue = &Bind<Toggle>(*this, "ToggleBlue");
    ToggleYellow = &Bind<Toggle>(*this, "ToggleYellow");
}

// Red doubles as the fallback, so a value outside the four colours gives ToggleRed.
Toggle& PlayVsComputerGameSettingsController::ColourToggle(PinColor color) const {
    switch (color) {
        case PinColor::green: return *ToggleGreen;
        case PinColor::blue: return *ToggleBlue;
        case PinColor::yellow: return *ToggleYellow;
        case PinColor::red: break;
    }
    return *ToggleRed;
}

void PlayVsComputerGameSettingsController::ResetFields() {
    SetPlayersToggle(2);
    ToggleRed->SetIsOn(true);
    for (Toggle* t : {ToggleGreen, ToggleBlue, ToggleYellow}) t->SetIsOn(false);
    // The record is written directly, so it holds these values even when no listener is attached
    // to the toggles.
    tableInfo.gameType = app::GameType::COMPUTER;
    tableInfo.gameMode = app::GameMode::CLASSIC;
    tableInfo.MaxPlayer = 2;
    tableInfo.BetAmount = 0;
    tableInfo.pinColor = PinColor::red;
}

void PlayVsComputerGameSettingsController::OnPlayersToggled(int players) { tableInfo.MaxPlayer = players; }

void PlayVsComputerGameSettingsController::AddListeners() {
    const std::pair<Toggle*, PinColor> colours[] = {
        {ToggleRed, PinColor::red}, {ToggleGreen, PinColor::green}, {ToggleBlue, PinColor::blue}, {ToggleYellow, PinColor::yellow}};
    for (auto [toggle, color] : colours) {
        toggle->OnValueChanged.AddListener([this, color](bool on) {
            // Only the toggle going on counts. Changing from red to green stores green, whichever
            // of the two toggles reports first.
            if (on) tableInfo.pinColor = color;
        });
    }
}

void PlayVsComputerGameSettingsController::RemoveOwnListeners() {
    // The null test lets this run before BindParts. It clears every listener of the toggle, not
    // just the one added above.
    for (Toggle* t : {ToggleRed, ToggleGreen, ToggleBlue, ToggleYellow})
        if (t) t->OnValueChanged.RemoveAllListeners();
}

DeviceGameChoice PlayVsComputerGameSettingsController::Choice() const {
    DeviceGameChoice choice;
    choice.gameType = app::GameType::COMPUTER;
    choice.game = Game;
    // The seats follow the player toggle that is on (none on: no seats, and the game starts
    // all the same, ending at once with its result).
    choice.players = PlayersOn();
    choice.color = tableInfo.pinColor;
    return choice;
}

}  // namespace pellino::lobby
