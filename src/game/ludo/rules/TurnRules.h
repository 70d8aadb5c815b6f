#pragma once

// Whose turn it is, and when the same player goes again.
//
// Turn order: one record per seat with a player, ascending seat position; after a turn its record moves
// to the end of the list and the first record that is not finished (and whose seat is still playing)
// plays next, so turns cycle in ascending position and the lowest position starts.
// The same player goes again after a 6 that moved a pawn, a capture or a pawn entering the win box,
// unless that move finished the player or the player has rolled three sixes in a row; a non-six roll
// clears the six count and the flags, and passing the turn clears them too.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo::rules {

// One record of the turn order.
struct TurnRecord {
    std::string UserId;
    int Pos = 0;
    bool IsWin = false;     // the player has finished
    bool IsAbsent = false;  // the seat was vacated; skipped like a finished player
};

class TurnOrder {
public:
    TurnOrder() = default;
    // Records for the seats (user id, position), sorted by ascending position.
    explicit TurnOrder(std::vector<TurnRecord> seats);

    // The first turn (no last turn) or the turn after `lastPos`: that record moves to the end and the
    // first playable record is returned. nullopt when no record can play.
    std::optional<TurnRecord> Next(std::optional<int> lastPos);

    TurnRecord* Find(int pos);
    std::span<const TurnRecord> Records() const { return records_; }

private:
    std::vector<TurnRecord> records_;
};

// The per-turn flags of the current player.
struct TurnFlags {
    bool IsPlayerGet6 = false;
    bool IsPlayerBite = false;
    bool IsPlayerPawnInWinBox = false;
    int Player6Count = 0;

    // A roll has finished. Returns true when it is the third six in a row: the turn passes, nothing moves.
    bool OnDiceRolled(int dice);
    // The movable pawns were searched for the roll (before a move is chosen).
    void OnMovesSearched(int dice, bool anyMovable);
    // Decides the next turn: true = the same player again (bite and win-box flags are then cleared);
    // false = the next player (everything is cleared).
    bool DecideSamePlayer(bool currentPlayerFinished);
    void Reset() { *this = TurnFlags{}; }
};

}  // namespace pellino::ludo::rules
