#pragma once
// GameTrace: writes what a game reports as JSON lines, one per outcome, in the order they are
// decided ({"ev":"turn","pos":0,"dice":6}, ...). The same game gives the same text whether a screen
// animated it or nothing did, so traces are compared as text (golden games, simulations, the server).
#include <functional>
#include <string>

#include "game/table/GameObserver.h"

namespace pellino::table {

class GameTrace final : public GameObserver {
public:
    // Every line goes to `write` (without its newline).
    explicit GameTrace(std::function<void(const std::string& line)> write) : write_(std::move(write)) {}

    void OnGameStart(const std::vector<SeatInfo>& seats) override;
    void OnTurn(int pos, int dice) override;
    void OnRoll(int pos, int dice) override;
    void OnMove(int pos, int pawn, int from, int to) override;
    void OnCapture(int pos, int victimPos, int pawn, int at) override;
    void OnSlide(int pos, int from, int to, const std::string& kind) override;
    void OnRank(int pos, int rank) override;
    void OnGameEnd(const std::vector<gameui::LWinningDataModel>& results) override;

private:
    std::function<void(const std::string&)> write_;
};

}  // namespace pellino::table
