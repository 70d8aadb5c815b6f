#pragma once
// Plain records the in-game screens are filled from. They carry no behaviour, so the
// game controllers (and the online event layer) hand them in without the screens
// depending on any game library.
#include <string>
#include <tuple>

#include "app/models/Serialization.h"

namespace pellino::gameui {

// One row of the result list of a finished game.
struct LWinningDataModel {
    std::string UserId;
    std::string Name;
    int Rank = 0;
    int Pos = 0;         // seat position 0..3
    double WinAmt = 0;   // amount won; 0 in games on the device
    std::string PicUrl = "1";  // a short name = built-in avatar, longer = picture address

    static constexpr auto Fields() {
        using T = LWinningDataModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Name), PELLINO_FIELD(T, Rank),
                               PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, WinAmt), PELLINO_FIELD(T, PicUrl));
    }
};

// One seat as the remove-player dialog sees it.
struct RemovePlayerEntry {
    std::string Name;
    std::string UserId;
    int Pos = 0;             // seat position 0..3
    bool IsPlaying = false;  // only a playing seat shows its name and may be removed
};

// One seat as the player dialog (tap on a seat in an online game) sees it.
struct PlayerHudEntry {
    std::string Name;
    std::string UserId;
    std::string ProfilePicUrl;  // as WinnerItem: short = built-in avatar, longer = address
    double Coins = 0;
    std::string HudData;        // the seat's statistics as JSON text (HudDataModel); may be empty
};

}  // namespace pellino::gameui
