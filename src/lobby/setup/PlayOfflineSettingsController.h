#pragma once
// PlayOfflineSettingsController: the set-up of a pass-and-play game of two to four people on one
// device (layout Lobby/PlayOfflineSettings, object PlayOfflineSettings).
//
// ResetFields: two players on; the record is a local game (CLASSIC, no bet, red) and
// ManagePlayers(TWO). ManagePlayers shows the seat panels Red, Green, Blue and Yellow and hides
// Blue for three players, Green and Blue for two; the seats are red and yellow for two players,
// red, green and yellow for three, all four for four. Each seat's name field
// (InputFieldRedPlayerName ...) names it; a field that is empty or only white space gives the
// seat's default name, which the field shows as its placeholder. The fields keep their text
// between visits; the card around the panels closes up under those shown.
#include <memory>
#include <string>
#include <string_view>

#include "lobby/setup/DeviceGameSettingsController.h"

namespace pellino::engine {
class InputField;
class Text;
}  // namespace pellino::engine

namespace pellino::lobby {

class PlayOfflineSettingsController : public DeviceGameSettingsController {
public:
    explicit PlayOfflineSettingsController(std::string name = "PlayOfflineSettings");
    std::string_view TypeName() const override { return "PlayOfflineSettingsController"; }

    void ResetFields() override;
    void ManagePlayers(app::PlayersCount playersCount);
    DeviceGameChoice Choice() const override;

    // The name field of a seat colour.
    engine::InputField& NameField(app::PinColor color) const;
    // The seat panel of a colour.
    engine::Node& SeatPanel(app::PinColor color) const;

protected:
    void BindParts() override;
    void AddListeners() override;
    void RemoveOwnListeners() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnPlayersToggled(int players) override;
    void ShowDefaultNames(int players);

    engine::Node* Red = nullptr;
    engine::Node* Green = nullptr;
    engine::Node* Blue = nullptr;
    engine::Node* Yellow = nullptr;
    engine::InputField* InputFieldRedPlayerName = nullptr;
    engine::InputField* InputFieldGreenPlayerName = nullptr;
    engine::InputField* InputFieldBluePlayerName = nullptr;
    engine::InputField* InputFieldYellowPlayerName = nullptr;
    engine::Node* seatsCard_ = nullptr;     // the card around the panels, fitted to those shown
    float fullCardHeight_ = 0;
    float seatPitch_ = 0;                   // a panel and the gap after it
};

}  // namespace pellino::lobby
