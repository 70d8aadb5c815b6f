#pragma once
// LudoRoomSource: the turns of a Ludo game at a room's table. The server decides every turn, number,
// move and result; this source keeps a mirror of the rules' LudoMatch, fed with what the server says,
// so that the screen learns the landing (captures, win box, rank in the table's mode) from the same
// rules as on the device, and reports it all as TurnSink outcomes.
//
// Commands go to the room: the device's roll raises ON_DICE_ROLL with the turn's number, the device's
// pawn choice ON_PAWN_CLICK. Only the device's own seat is ever asked to choose (AwaitsChoice).
// A server move the mirror cannot make (another pawn's walk, another target) is not shown: the source
// asks the room for a resynchronisation instead, and the board sync that follows rebuilds the mirror.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"
#include "game/ludo/LudoTable.h"
#include "game/ludo/rules/LudoMatch.h"
#include "game/table/OnlineModels.h"
#include "game/table/OnlineTable.h"
#include "game/table/TurnSource.h"

namespace pellino::ludo {

class LudoRoomSource final : public table::TurnSource {
public:
    // `room` may be null until the table is joined; `ownUserId` is the device user's id.
    LudoRoomSource(table::RoomRequests* room, std::string ownUserId);

    void SetRoom(table::RoomRequests* room) { room_ = room; }
    void SetOwnUser(std::string userId) { own_ = std::move(userId); }

    // ---- what the server says --------------------------------------------------------------
    // The seats as the server lists them, with the table's mode (pawns a player brings home to
    // finish: "1 Goti" one, "2 Goti" two, classic four). Rebuilds the mirror from the records: an
    // ACTIVE record's pawn positions count, a rank always.
    void SetPlayers(const std::vector<app::LPlayerData>& players, const app::TableInfoModel& table);
    // A turn that starts (the event with its timer): reports OnTurnStarted.
    void OnServerTurn(const LTurnModel& turn);
    // The number of the device's turn changed (the number chooser's choice came back).
    void SetTurnNumber(int diceNumber) { turnDice_ = diceNumber; }
    // A seat's roll: reports OnRolled (AwaitsChoice when the device's seat has a pawn to pick).
    void OnServerRoll(const DiceRollData& roll);
    // The pawn-selection countdown. A player who has just come back learns of the pending roll only
    // here (IsJoiner): the mirror takes the turn and the roll, so the choice can be offered.
    void OnSelectionTimer(const table::PawnSelectenTimeDataModel& data);
    // A move: the mirror's own move of pawn `Index`, checked against `ToPos`; reports OnMoved, or asks
    // for a resynchronisation and returns false when the mirror disagrees.
    bool OnServerMove(const PawnClickData& move);
    // The seat missed its turn (its time ran out): reports OnSkipped.
    void OnServerSkip(const table::TurnSkipDataModel& skip);
    // The board as the server has it: the mirror is rebuilt from these positions (turns start afresh).
    void OnServerSync(const std::vector<table::SyncGameDataModel>& list);
    // The result: the game is over (the observers hear it; the screen shows the server's rows itself).
    void OnServerResult(const std::vector<LWinningDataModel>& rows);

    // ---- TurnSource --------------------------------------------------------------------------
    void Start() override;
    void RequestTurn() override {}  // the server hands out the turns
    void Roll(int seat, int shownDice) override;
    void Move(int seat, int pawnId) override;
    void Skip(int) override {}       // the server's clock passes a turn
    void Leave(int seat) override;
    std::optional<int> SuggestMove(int seat) const override;
    bool IsGameOver() const override { return ended_; }

    const rules::LudoMatch& Match() const { return *match_; }
    // The device's seat position (nullopt when the device user has no seat).
    std::optional<int> OwnSeat() const;
    // Resynchronisations asked for so far.
    int ResyncRequests() const { return resyncs_; }

private:
    int SeatOf(const std::string& userId) const;
    void Rebuild();
    void AskResync(const char* why);

    table::RoomRequests* room_ = nullptr;
    std::string own_;
    rules::MatchOptions options_;
    std::vector<rules::SeatSetup> seats_;
    std::vector<table::SeatInfo> info_;
    std::unique_ptr<rules::LudoMatch> match_;  // never null
    int turnDice_ = 0;
    bool rollSent_ = false;
    bool moveSent_ = false;
    bool ended_ = false;
    int resyncs_ = 0;
};

}  // namespace pellino::ludo
