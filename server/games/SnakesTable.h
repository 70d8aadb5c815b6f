#pragma once

#include <memory>

#include "game/snakes/rules/SnakesMatch.h"
#include "games/GameTable.h"

namespace pellino::server::games {

// An online Snakes and Ladders table: the device's SnakesMatch on the table's level with a fair
// die from the injected source. The seat on turn only rolls; the table moves the pawn itself
// and sends the walk (ON_PAWN_CLICK_RESPONSE from FromPos to the cell the walk ends on; the
// client applies that cell's snake or ladder from the same level table). Pawn clicks are
// refused.
class SnakesTable : public GameTable {
public:
    SnakesTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now);

    const snakes::SnakesMatch* Match() const { return match_.get(); }

protected:
    void StartMatch(std::int64_t now) override;
    std::string Plugin() const override { return "SnakeAndLadderPlugin"; }
    Json PawnsOf(int pos) const override;
    std::string StateOf(int pos) const override;
    int RankOf(int pos) const override;
    bool StillPlays(int pos) const override;
    std::optional<int> CurrentPos() const override;
    bool MatchOver() const override;
    void NextTurn(std::int64_t now) override;
    void Play(Seat& seat, LEventCode code, const Json& data, std::int64_t now) override;
    void SendRunningTurn(UserKey user, std::int64_t now) override;
    void PassTurn() override { passNext_ = true; }
    void RemoveFromMatch(int pos) override;
    bool WaitingRoll() const override { return match_ && match_->Phase() == snakes::SMatchPhase::AwaitRoll; }

private:
    const snakes::SSeat* SeatAtPos(int pos) const;

    std::unique_ptr<snakes::SnakesMatch> match_;
    bool passNext_ = false;  // the next turn goes to the next seat whatever was rolled
};

}  // namespace pellino::server::games
