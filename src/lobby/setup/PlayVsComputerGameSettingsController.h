#pragma once
// PlayVsComputerGameSettingsController: the set-up of a game of the user against one to three
// computer players (layout Lobby/PlayVsComputerGameSettings, object PlayVsComputerGameSettings).
//
// ResetFields: two players on, red on; the record is a computer game (CLASSIC, 2 players, no
// bet, red). A player toggle turned on sets MaxPlayer; a colour toggle turned on (ToggleRed,
// ToggleGreen, ToggleBlue, ToggleYellow, an exclusive group) sets the user's colour. BtnStart
// seats "You" at 0 and the computers after it (see ComputerSeats).
#include <memory>
#include <string>
#include <string_view>

#include "lobby/setup/DeviceGameSettingsController.h"

namespace pellino::lobby {

class PlayVsComputerGameSettingsController : public DeviceGameSettingsController {
public:
    explicit PlayVsComputerGameSettingsController(std::string name = "PlayVsComputerGameSettings");
    std::string_view TypeName() const override { return "PlayVsComputerGameSettingsController"; }

    void ResetFields() override;
    DeviceGameChoice Choice() const override;

    engine::Toggle& ColourToggle(app::PinColor color) const;

protected:
    void BindParts() override;
    void AddListeners() override;
    void RemoveOwnListeners() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnPlayersToggled(int players) override;

    engine::Toggle* ToggleRed = nullptr;
    engine::Toggle* ToggleGreen = nullptr;
    engine::Toggle* ToggleBlue = nullptr;
    engine::Toggle* ToggleYellow = nullptr;
};

}  // namespace pellino::lobby
