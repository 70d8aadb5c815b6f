#pragma once
// SnakesLocalSource: the turns of a Snakes and Ladders game on the device. It runs the rules'
// SnakesMatch; every seat has one pawn, so after a usable roll the source moves it by itself and
// resolves the snake or ladder it lands on in the same step (the screen animates walk and slide).
#include <memory>
#include <optional>
#include <vector>

#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"
#include "game/snakes/rules/SnakesMatch.h"
#include "game/table/TurnSource.h"

namespace pellino::snakes {

// The seat a player record describes (who, picture, seat position, computer, rank), as both Snakes
// and Ladders sources take it; its state and pawn are theirs to set.
SSeat SeatFromRecord(const app::LPlayerData& record);

class SnakesLocalSource final : public table::TurnSource {
public:
    SnakesLocalSource(std::vector<SSeat> seats, std::vector<table::SeatInfo> info, SMatchOptions options,
                      pellino::rules::RandomFn random);

    // The source of a game on the device from its stored records, as the screen seats them (every seat
    // plays; a record's rank and, when its state is ACTIVE, its pawn position count).
    static std::unique_ptr<SnakesLocalSource> FromRecords(const std::vector<app::LPlayerData>& players,
                                                          const app::TableInfoModel& table,
                                                          pellino::rules::RandomFn random);

    void Start() override;
    void RequestTurn() override;
    void Roll(int seat, int shownDice) override;
    void Move(int seat, int pawnId) override;
    void Skip(int seat) override;
    void Leave(int seat) override;
    std::optional<int> SuggestMove(int) const override { return std::nullopt; }
    bool IsGameOver() const override { return match_.IsGameOver(); }

    const SnakesMatch& Match() const { return match_; }

private:
    const SSeat* SeatAt(int pos) const;
    bool OnTurn(int pos) const { return match_.CurrentTurn() && match_.CurrentTurn()->Pos == pos; }
    void EndGame();

    SnakesMatch match_;
    std::vector<table::SeatInfo> info_;
    std::optional<STurnStep> passed_;  // the turn a skip already gave
    bool ended_ = false;
};

}  // namespace pellino::snakes
