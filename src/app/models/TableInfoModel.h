#pragma once

#include "app/Constant.h"
#include "app/models/Serialization.h"

namespace pellino::app {

// The game settings record: what the game scene is to run. Built by the set-up screens or from
// the server's "currentgame" reply, stored in the preferences and read back by the game scene;
// also sent inside the room options (engine form).
struct TableInfoModel {
    NullableString LobbyName;
    NullableString RoomName;
    int MaxPlayer = 4;
    Game game = Game::NONE;
    GameType gameType = GameType::NONE;
    GameMode gameMode = GameMode::CLASSIC;
    PlayType playType = PlayType::CASH;
    PinColor pinColor = PinColor::red;
    double BetAmount = 0;
    bool IsJoinRoom = false;
    int EvenOddCost = 0;
    int EvenOddCount = 0;
    int MaxTurnSkip = 0;
    bool IsEnablePinIndex = false;
    bool IsEvenOddEnable = false;
    bool IsEnableAutoDiceRoll = false;
    // The table lets the player on turn choose the dice number (the number chooser is offered).
    bool IsEnableDiceNumber = false;
    int PlayerTTL = 120;
    int RoomTTL = 360;
    NullableString Plugin = std::string(Constant::PLUGIN_LUDO);
    NullableString LobbyId;
    NullableString RoomId;
    NullableString TableCharge;
    int Level = 0;

    static constexpr auto Fields() {
        using T = TableInfoModel;
        return std::make_tuple(
            PELLINO_FIELD(T, LobbyName), PELLINO_FIELD(T, RoomName), PELLINO_FIELD(T, MaxPlayer),
            PELLINO_FIELD(T, game), PELLINO_FIELD(T, gameType), PELLINO_FIELD(T, gameMode),
            PELLINO_FIELD(T, playType), PELLINO_FIELD(T, pinColor), PELLINO_FIELD(T, BetAmount),
            PELLINO_FIELD(T, IsJoinRoom), PELLINO_FIELD(T, EvenOddCost), PELLINO_FIELD(T, EvenOddCount),
            PELLINO_FIELD(T, MaxTurnSkip), PELLINO_FIELD(T, IsEnablePinIndex), PELLINO_FIELD(T, IsEvenOddEnable),
            PELLINO_FIELD(T, IsEnableAutoDiceRoll), PELLINO_FIELD(T, PlayerTTL), PELLINO_FIELD(T, RoomTTL),
            PELLINO_FIELD(T, Plugin), PELLINO_FIELD(T, LobbyId), PELLINO_FIELD(T, RoomId),
            PELLINO_FIELD(T, TableCharge), PELLINO_FIELD(T, Level), PELLINO_FIELD(T, IsEnableDiceNumber));
    }
};

}  // namespace pellino::app
