/*
 * Shows the seats of a pass-and-play game for a chosen player count and gathers what the user
 * entered into a DeviceGameChoice. BindParts has to run before the rest, because the other methods
 * dereference the pointers it fills. A count arrives from ResetFields or from a player toggle, and
 * ManagePlayers turns it into visible panels, placeholders, card height and MaxPlayer. Choice does
 * not read tableInfo; it asks for the toggle that is on and takes the names from the fields.
 */
#include "lobby/setup/PlayOfflineSettingsController.h"

#include "engine/scene/LoadContext.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/LinearLayoutGroup.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace pellino::lobby {

using namespace engine;
using app::PinColor;

PlayOfflineSettingsController::PlayOfflineSettingsController(std::string name)
    : DeviceGameSettingsController(std::move(name)) {}

// The copy starts with null part pointers, as none are handed over here; BindParts has to fill
// them before its fields are used.
std::unique_ptr<Node> PlayOfflineSettingsController::CloneSelf() const {
    auto copy = std::make_unique<PlayOfflineSettingsController>(Name());
    CopySetupStateTo(*copy);
    return copy;
}

void PlayOfflineSettingsController::BindParts() {
    Red = &Bind<Node>(*this, "Red");
    Green = &Bind<Node>(*this, "Green");
    Blue = &Bind<Node>(*this, "Blue");
    Yellow = &Bind<Node>(*this, "Yellow");
    InputFieldRedPlayerName = &Bind<InputField>(*this, "InputFieldRedPlayerName");
    InputFieldGreenPlayerName = &Bind<InputField>(*this, "InputFieldGreenPlayerName");
    InputFieldBluePlayerName = &Bind<InputField>(*this, "InputFieldBluePlayerName");
    InputFieldYellowPlayerName = &Bind<InputField>(*this, "InputFieldYellowPlayerName");
    // Optional look: a card that closes up under the panels shown.
    seatsCard_ = TryBind<Node>(*this, "SeatsCard");
    // The gap between panels comes from their parent, so the card is fitted only when that parent
    // is a LinearLayoutGroup. Otherwise seatsCard_ is cleared, and ManagePlayers leaves the card's
    // size alone.
    auto* column = dynamic_cast<LinearLayoutGroup*>(Red->Parent());
    if (seatsCard_ && column) {
        // The height at binding is taken as the one for four panels; later heights are worked out
        // from it.
        fullCardHeight_ = seatsCard_->Size().y;
        seatPitch_ = Red->Size().y + column->Spacing();
    } else {
        seatsCard_ = nullptr;
    }
}

// Red is also the fallback, so a value outside the four colours still gives a valid field.
InputField& PlayOfflineSettingsController::NameField(PinColor color) const {
    switch (color) {
        case PinColor::green: return *InputFieldGreenPlayerName;
        case PinColor::blue: return *InputFieldBluePlayerName;
        case PinColor::yellow: return *InputFieldYellowPlayerName;
        case PinColor::red: break;
    }
    return *InputFieldRedPlayerName;
}

Node& PlayOfflineSettingsController::SeatPanel(PinColor color) const {
    switch (color) {
        case PinColor::green: return *Green;
        case PinColor::blue: return *Blue;
        case PinColor::yellow: return *Yellow;
        case PinColor::red: break;
    }
    return *Red;
}

void PlayOfflineSettingsController::ResetFields() {
    SetPlayersToggle(2);
    tableInfo.gameType = app::GameType::LOCAL;
    tableInfo.gameMode = app::GameMode::CLASSIC;
    tableInfo.BetAmount = 0;
    tableInfo.pinColor = PinColor::red;
    // Also writes MaxPlayer, so the record is complete without waiting for a toggle event.
    ManagePlayers(app::PlayersCount::TWO);
}

void PlayOfflineSettingsController::ManagePlayers(app::PlayersCount playersCount) {
    const int count = static_cast<int>(playersCount);
    // All four are shown first, so that going from two players to more brings hidden panels back.
    for (Node* panel : {Red, Green, Blue, Yellow}) panel->SetActive(true);
    if (count == 3) Blue->SetActive(false);
    if (count == 2) {
        Green->SetActive(false);
        Blue->SetActive(false);
    }
    tableInfo.MaxPlayer = count;
    ShowDefaultNames(count);
    // One pitch goes for each hidden panel: two for two players, none for four. Starting from the
    // full height keeps repeated changes from adding up.
    if (seatsCard_) seatsCard_->SetSize({seatsCard_->Size().x, fullCardHeight_ - static_cast<float>(4 - count) * seatPitch_});
}

void PlayOfflineSettingsController::ShowDefaultNames(int players) {
    // The placeholder of a field is the name its seat gets when the field is left blank.
    DeviceGameChoice blank;
    blank.gameType = app::GameType::LOCAL;
    blank.players = players;
    // Only Pos and Name of these seats are read, so the user id can stay empty.
    const auto seats = SeatsFor(blank, "");
    const std::pair<InputField*, int> fields[] = {
        {InputFieldRedPlayerName, 0}, {InputFieldGreenPlayerName, 1}, {InputFieldYellowPlayerName, 2}, {InputFieldBluePlayerName, 3}};
    for (auto [field, pos] : fields) {
        auto* placeholder = dynamic_cast<Text*>(field->Placeholder());
        if (!placeholder) continue;
        // A field whose position has no seat keeps the placeholder it had.
        for (const auto& seat : seats)
            if (seat.Pos == pos) placeholder->SetText(seat.Name.value_or(""));
    }
}

void PlayOfflineSettingsController::OnPlayersToggled(int players) {
    ManagePlayers(static_cast<app::PlayersCount>(players));
}

// The name fields need no listener, because Choice reads their text when it is called.
void PlayOfflineSettingsController::AddListeners() {}
void PlayOfflineSettingsController::RemoveOwnListeners() {}

DeviceGameChoice PlayOfflineSettingsController::Choice() const {
    DeviceGameChoice choice;
    choice.gameType = app::GameType::LOCAL;
    choice.game = Game;
    // The seats follow the player toggle that is on (none on: no seats, and the game starts
    // all the same, ending at once with its result).
    choice.players = PlayersOn();
    // The order must be red, green, yellow, blue, as LocalSeats expects; yellow comes before blue
    // here, unlike in the members.
    choice.names = {InputFieldRedPlayerName->GetText(), InputFieldGreenPlayerName->GetText(),
                    InputFieldYellowPlayerName->GetText(), InputFieldBluePlayerName->GetText()};
    return choice;
}

}  // namespace pellino::lobby
