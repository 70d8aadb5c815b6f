#pragma once
// LudoLocalSource: the turns of a Ludo game on the device. It runs the rules' LudoMatch and plays the
// computer seats; the screen (or PlayToEnd, with no screen) presents what it reports.
//
// After a roll the source moves by itself when the choice is single (the rules' single choice) or the
// seat is a computer (its chooser picks the pawn); otherwise it waits for the device's player to pick.
#include "game/ludo/LudoTable.h"
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <memory>

#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"
#include "game/ludo/rules/LudoMatch.h"
#include "game/table/TurnSource.h"

namespace pellino::ludo {

// Picks the pawn a computer seat moves: the match as it stands (the roll is pending) and the movable
// pawn ids in seat order; returns one of them.
using PawnChooser = std::function<int(const rules::LudoMatch& match, std::span<const int> movable)>;

// A move of the rules as both Ludo sources report it: to the observer (move, rank, captures),
// then to the sink.
void ReportMove(int seat, const rules::MoveOutcome& move, table::GameObserver* observer, table::TurnSink* sink);

// The game's own computer player (the heuristic chain of the rules).
int HeuristicChooser(const rules::LudoMatch& match, std::span<const int> movable);

class LudoLocalSource final : public table::TurnSource {
public:
    // `seats` give the players (IsBot marks the computer seats); `info` is what OnGameStart reports.
    LudoLocalSource(std::vector<rules::SeatSetup> seats, std::vector<table::SeatInfo> info, pellino::rules::RandomFn random,
                    rules::MatchOptions options = {});

    // The source of a game on the device from its stored records, as the screen seats them: a record's
    // pawn positions count when its state is ACTIVE (a resumed game), its rank always; `color` gives a
    // seat's colour for the start report (red without it).
    static std::unique_ptr<LudoLocalSource> FromRecords(const std::vector<app::LPlayerData>& players,
                                                        const app::TableInfoModel& table, pellino::rules::RandomFn random,
                                                        const std::function<app::PinColor(int pos)>& color = {});

    // The chooser of one seat's computer player (the heuristic when none is set).
    void SetChooser(int seat, PawnChooser chooser);

    void Start() override;
    void RequestTurn() override;
    void Roll(int seat, int shownDice) override;
    void Move(int seat, int pawnId) override;
    void Skip(int seat) override;
    void Leave(int seat) override;
    std::optional<int> SuggestMove(int seat) const override;
    bool IsGameOver() const override { return match_.IsGameOver(); }

    const rules::LudoMatch& Match() const { return match_; }

private:
    bool OnTurn(int seat) const { return match_.CurrentSeat() == seat; }
    int Choose(int seat, std::span<const int> movable) const;
    void EndGame();

    rules::LudoMatch match_;
    std::vector<table::SeatInfo> info_;
    std::vector<std::pair<int, PawnChooser>> choosers_;
    bool ended_ = false;
};

}  // namespace pellino::ludo
