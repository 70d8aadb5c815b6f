#pragma once

#include <cstdint>
#include <vector>

#include "app/models/Serialization.h"

namespace pellino::app {

// One pawn inside a player's record: its id and its index on the colour's path (-1 at home).
struct LPawnDataModel {
    int Index = 0;
    int Position = -1;

    static constexpr auto Fields() {
        using T = LPawnDataModel;
        return std::make_tuple(PELLINO_FIELD(T, Index), PELLINO_FIELD(T, Position));
    }
};

// The record that fills a seat: written by the set-up screens for games on the device (as a list
// in the preferences) and sent by the server for online games.
struct LPlayerData {
    NullableString UserId;
    int Pos = 0;  // seat position 0..3
    NullableString Name;
    std::int64_t Coins = 0;
    NullableString PicUrl;
    bool IsBot = false;
    int WinRank = 0;  // 0 = not finished
    PlayerState state = PlayerState::INACTIVE;
    std::vector<LPawnDataModel> PawnData{{0, -1}, {1, -1}, {2, -1}, {3, -1}};
    NullableString HudData = std::string();
    bool IsCanBuyEO = false;
    int EOCount = 0;  // even/odd uses left

    static constexpr auto Fields() {
        using T = LPlayerData;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, Name),
                               PELLINO_FIELD(T, Coins), PELLINO_FIELD(T, PicUrl), PELLINO_FIELD(T, IsBot),
                               PELLINO_FIELD(T, WinRank), PELLINO_FIELD(T, state), PELLINO_FIELD(T, PawnData),
                               PELLINO_FIELD(T, HudData), PELLINO_FIELD(T, IsCanBuyEO), PELLINO_FIELD(T, EOCount));
    }
};

}  // namespace pellino::app
