#pragma once
// Which banner the result dialog shows. Pass-and-play (several people on one device) shows the
// victory banner; a game against the computer or an online game shows the win banner when the
// device's player ranks first and the lose banner otherwise (a device with no player of its own, or
// one that is no longer listed, has lost).
#include <string>
#include <vector>

#include "app/Enums.h"
#include "game/ui/GameUiRecords.h"
#include "game/ui/GameWinDialogController.h"

namespace pellino::table {

inline gameui::GameWinDialogController::Banner ChooseResultBanner(app::GameType type, const std::string& deviceUserId,
                                                                  const std::vector<gameui::LWinningDataModel>& rows) {
    using Banner = gameui::GameWinDialogController::Banner;
    if (type == app::GameType::LOCAL) return Banner::Victory;
    for (const auto& row : rows)
        if (!deviceUserId.empty() && row.UserId == deviceUserId) return row.Rank == 1 ? Banner::Win : Banner::Lose;
    return Banner::Lose;
}

}  // namespace pellino::table
