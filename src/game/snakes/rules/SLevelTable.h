#pragma once
// The seven Snakes and Ladders levels. The room server plays the same table,
// so it must never drift from the server's copy: change both or neither.
//
// Cell numbers here are 1-based (1..100) as printed on the board. A snake's
// From is its head and To its tail (From > To, JumpCount 0); a ladder's From is
// its foot and To its top (From < To) and JumpCount stretches its climb
// animation. Index is the entry's ordinal within its level; for snakes it
// selects the waypoint set drawn with that snake.
#include <vector>

namespace pellino::snakes {

struct Info {
    int Index = 0;
    int From = 0;
    int To = 0;
    int JumpCount = 0;
};

struct SLevel {
    int Level = 0;
    std::vector<Info> Snakes;
    std::vector<Info> Ladders;
};

class SLevelTable {
public:
    static constexpr int LevelCount = 7;

    // All levels in table order (Level 0..6).
    static const std::vector<SLevel>& LevelsInfo();
    // The first level whose Level equals `level`, or nullptr (only 0..6 exist).
    static const SLevel* GetLevelInfo(int level);
};

}  // namespace pellino::snakes
