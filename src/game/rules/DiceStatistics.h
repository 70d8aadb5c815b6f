#pragma once
// The dice statistics both games keep per player for a whole game on the device, found by user id
// (a record is made on the player's first draw). Each game's weighting reads and updates them.
#include <span>
#include <string>
#include <vector>

namespace pellino::rules {

// Dice statistics of one player for a whole game.
struct DiceInfoData {
    std::string UserId;
    int TurnCount = 0;
    int SixCount = 0;
    int LastNon6Turn = 0;
    friend bool operator==(const DiceInfoData&, const DiceInfoData&) = default;
};

class DiceStatistics {
public:
    // The player's record, made new (all zero) when the player has none yet.
    DiceInfoData& For(const std::string& userId);
    const DiceInfoData* Find(const std::string& userId) const;
    std::span<const DiceInfoData> Records() const { return records_; }
    // Sets a player's record (tests and resumed games).
    void Set(const DiceInfoData& info) { For(info.UserId) = info; }

private:
    std::vector<DiceInfoData> records_;
};

}  // namespace pellino::rules
