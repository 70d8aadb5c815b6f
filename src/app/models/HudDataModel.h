#pragma once

#include "app/models/Serialization.h"

namespace pellino::app {

// The statistics on a player's in-game panel: copies of the profile fields of the same names.
struct HudDataModel {
    NullableString Earnings;
    NullableString GWon;
    NullableString WinR;
    NullableString TwoPWin;
    NullableString FourPWin;
    NullableString PvtTblWin;

    static constexpr auto Fields() {
        using T = HudDataModel;
        return std::make_tuple(PELLINO_FIELD(T, Earnings), PELLINO_FIELD(T, GWon), PELLINO_FIELD(T, WinR),
                               PELLINO_FIELD(T, TwoPWin), PELLINO_FIELD(T, FourPWin), PELLINO_FIELD(T, PvtTblWin));
    }
};

}  // namespace pellino::app
