/*
 * Holds the level data as literal rows and serves it read-only. The table is built once, on first
 * use, and lookups hand out pointers into that single copy.
 */
#include "game/snakes/rules/SLevelTable.h"

#include <initializer_list>
#include <utility>

namespace pellino::snakes {
namespace {

struct Pair { int From; int To; int Jump; };

// Numbers snakes and ladders separately, each from 0 in row order. Reordering or inserting a snake
// row therefore changes the Index that selects its waypoints: in level 0, snake 42 to 40 is third
// and gets Index 2.
SLevel MakeLevel(int level, std::initializer_list<Pair> snakes, std::initializer_list<Pair> ladders) {
    SLevel l;
    l.Level = level;
    int i = 0;
    for (const Pair& p : snakes) l.Snakes.push_back(Info{i++, p.From, p.To, 0});
    i = 0;
    for (const Pair& p : ladders) l.Ladders.push_back(Info{i++, p.From, p.To, p.Jump});
    return l;
}

std::vector<SLevel> BuildTable() {
    std::vector<SLevel> t;
    // In each level the first list holds snakes and the second ladders, with rows as from, to,
    // jump. No row starts at cell 100, so a finishing pawn never has a slide to resolve.
    t.push_back(MakeLevel(0,
        {{22, 2, 0}, {36, 7, 0}, {42, 40, 0}, {68, 49, 0}, {77, 28, 0}, {81, 62, 0}, {86, 74, 0}, {94, 71, 0},
         {96, 84, 0}, {98, 63, 0}},
        {{6, 16, 1}, {10, 61, 6}, {18, 43, 2}, {21, 39, 1}, {30, 51, 2}, {48, 67, 2}, {57, 65, 1}, {69, 87, 2},
         {76, 95, 2}, {90, 92, 1}}));
    t.push_back(MakeLevel(1,
        {{23, 5, 0}, {43, 38, 0}, {56, 25, 0}, {61, 59, 0}, {69, 12, 0}, {86, 54, 0}, {90, 72, 0}, {94, 73, 0},
         {96, 84, 0}, {98, 58, 0}},
        {{3, 21, 2}, {8, 55, 4}, {16, 26, 1}, {32, 48, 1}, {37, 76, 3}, {50, 70, 2}, {64, 83, 2}, {77, 95, 2},
         {80, 99, 2}, {89, 91, 1}}));
    t.push_back(MakeLevel(2,
        {{11, 9, 0}, {36, 14, 0}, {43, 22, 0}, {57, 19, 0}, {66, 47, 0}, {81, 63, 0}, {90, 49, 0}, {94, 48, 0},
         {96, 65, 0}, {99, 78, 0}},
        {{4, 26, 2}, {8, 51, 3}, {28, 46, 2}, {39, 60, 2}, {44, 80, 3}, {52, 68, 1}, {64, 85, 2}, {69, 93, 3},
         {71, 92, 2}, {84, 98, 1}}));
    // Heads and feet alternate without a gap on cells 13 to 18, 42 to 47 and 73 to 78, so a walk
    // ending there always slides. The 13 snakes take Index 0 to 12.
    t.push_back(MakeLevel(3,
        {{13, 9, 0}, {15, 7, 0}, {17, 5, 0}, {42, 38, 0}, {44, 36, 0}, {46, 34, 0}, {73, 69, 0}, {75, 67, 0},
         {77, 65, 0}, {91, 50, 0}, {95, 87, 0}, {97, 85, 0}, {99, 83, 0}},
        {{14, 28, 1}, {16, 26, 1}, {18, 24, 1}, {40, 81, 4}, {43, 57, 1}, {45, 55, 1}, {47, 53, 1}, {74, 88, 1},
         {76, 86, 1}, {78, 84, 1}}));
    t.push_back(MakeLevel(4,
        {{25, 4, 0}, {29, 10, 0}, {33, 27, 0}, {42, 22, 0}, {63, 59, 0}, {64, 37, 0}, {70, 49, 0}, {94, 73, 0},
         {96, 47, 0}, {99, 78, 0}},
        {{2, 23, 2}, {8, 14, 1}, {26, 35, 1}, {31, 86, 5}, {38, 44, 1}, {41, 60, 1}, {56, 77, 2}, {69, 90, 2},
         {79, 81, 1}, {88, 92, 1}}));
    t.push_back(MakeLevel(5,
        {{27, 5, 0}, {38, 17, 0}, {52, 33, 0}, {62, 60, 0}, {66, 46, 0}, {90, 70, 0}, {93, 67, 0}, {95, 75, 0},
         {97, 58, 0}, {99, 81, 0}},
        {{2, 18, 1}, {9, 28, 2}, {25, 47, 2}, {30, 50, 1}, {39, 41, 1}, {45, 57, 1}, {51, 73, 2}, {65, 85, 2},
         {79, 98, 2}, {89, 91, 1}}));
    t.push_back(MakeLevel(6,
        {{18, 3, 0}, {36, 5, 0}, {54, 7, 0}, {93, 73, 0}, {95, 55, 0}, {97, 37, 0}, {99, 2, 0}},
        {{4, 24, 2}, {6, 46, 3}, {8, 68, 5}, {9, 92, 7}, {23, 98, 5}, {45, 96, 4}, {67, 94, 2}}));
    return t;
}

}  // namespace

const std::vector<SLevel>& SLevelTable::LevelsInfo() {
    // The function-local static is initialised once, even with concurrent first calls, and then
    // stays put, so pointers from GetLevelInfo remain valid while the program runs.
    static const std::vector<SLevel> table = BuildTable();
    return table;
}

const SLevel* SLevelTable::GetLevelInfo(int level) {
    for (const SLevel& l : LevelsInfo())
        if (l.Level == level) return &l;
    // SBoard::ApplyLevel relies on this null to leave the board clear for an unknown level.
    return nullptr;
}

}  // namespace pellino::snakes
