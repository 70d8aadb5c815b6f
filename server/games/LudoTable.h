#pragma once

#include <memory>

#include "game/ludo/rules/LudoMatch.h"
#include "games/GameTable.h"

namespace pellino::server::games {

// An online Ludo table: the device's LudoMatch with a fair die from the injected source and the
// mode's pawn count to finish (CLASSIC 4, QUICK 1, TWOGOTI 2). The seat on turn rolls
// (ON_DICE_ROLL), then picks a pawn (ON_PAWN_CLICK naming the pawn and the roll); a request out
// of turn, for a pawn that may not move or for another roll is refused and changes nothing.
// When the pawn-selection time runs out the table moves the computer opponent's choice.
class LudoTable : public GameTable {
public:
    LudoTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now);

    // The running match (nothing before the start).
    const ludo::rules::LudoMatch* Match() const { return match_.get(); }

protected:
    void StartMatch(std::int64_t now) override;
    std::string Plugin() const override { return "LudoPlugin"; }
    Json PawnsOf(int pos) const override;
    std::string StateOf(int pos) const override;
    int RankOf(int pos) const override;
    bool StillPlays(int pos) const override;
    std::optional<int> CurrentPos() const override;
    bool MatchOver() const override;
    void NextTurn(std::int64_t now) override;
    void Play(Seat& seat, LEventCode code, const Json& data, std::int64_t now) override;
    void SendRunningTurn(UserKey user, std::int64_t now) override;
    void PassTurn() override;
    void RemoveFromMatch(int pos) override;
    bool WaitingRoll() const override { return match_ && match_->Phase() == ludo::rules::MatchPhase::WaitingRoll; }
    bool WaitingMove() const override { return match_ && match_->Phase() == ludo::rules::MatchPhase::WaitingMove; }
    // The computer opponent's choice: it plays the absent player's roll as well as the rules
    // can (a capture, a safe cell) instead of throwing it away on the first pawn.
    void MoveForSeat(Seat& seat, std::int64_t now) override;

private:
    void MovePawn(Seat& seat, int index, std::int64_t now);
    void Roll(Seat& seat, std::int64_t now);
    void Click(Seat& seat, const Json& data, std::int64_t now);
    Json Selection(bool joiner, std::int64_t now) const;

    std::unique_ptr<ludo::rules::LudoMatch> match_;
};

}  // namespace pellino::server::games
