#include "game/table/TurnSource.h"

namespace pellino::table {

namespace {

// Queues what a screen would do next instead of calling back into the source from its own report, so
// a whole game runs in a loop rather than down the stack.
class Autoplay final : public TurnSink {
public:
    explicit Autoplay(TurnSource& source) : source_(source) {}

    enum class Next { None, Turn, Roll, Choose };
    Next next = Next::Turn;
    int seat = 0;
    int dice = 0;
    bool ended = false;

    void OnTurnStarted(const TurnStarted& turn) override {
        next = Next::Roll;
        seat = turn.Seat;
        dice = turn.DiceNumber;
    }
    void OnRolled(const RollResult& roll) override {
        if (roll.AwaitsChoice) {
            next = Next::Choose;
            seat = roll.Seat;
        } else {
            // Nothing to move, or the source moves by itself (OnMoved follows).
            next = Next::Turn;
        }
    }
    void OnMoved(const MoveResult&) override { next = Next::Turn; }
    void OnSkipped(int) override { next = Next::Turn; }
    void OnSeatLeft(const SeatLeft& left) override {
        if (left.WasOnTurn || source_.IsGameOver()) next = Next::Turn;
    }
    void OnGameEnded(const std::vector<gameui::LWinningDataModel>&) override {
        ended = true;
        next = Next::None;
    }

private:
    TurnSource& source_;
};

}  // namespace

bool PlayToEnd(TurnSource& source, long maxTurns) {
    Autoplay play(source);
    source.SetSink(&play);
    source.Start();
    long turns = 0;
    while (!play.ended && turns <= maxTurns) {
        switch (play.next) {
            case Autoplay::Next::Turn:
                ++turns;
                play.next = Autoplay::Next::None;
                source.RequestTurn();
                break;
            case Autoplay::Next::Roll:
                play.next = Autoplay::Next::None;
                source.Roll(play.seat, play.dice);
                break;
            case Autoplay::Next::Choose: {
                play.next = Autoplay::Next::None;
                const auto pawn = source.SuggestMove(play.seat);
                if (pawn) source.Move(play.seat, *pawn);
                else source.Skip(play.seat);
                break;
            }
            case Autoplay::Next::None:
                // A source that reports nothing for a command would stall the game.
                source.SetSink(nullptr);
                return false;
        }
    }
    source.SetSink(nullptr);
    return play.ended;
}

}  // namespace pellino::table
