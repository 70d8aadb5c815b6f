/*
 * Checks how pawns sharing one board cell are ordered, stored and captured. The sorting and
 * capture tests pass plain pawn lists to free functions, while the add and remove test drives one
 * CellOccupancy through a fixed sequence in which later checks depend on the earlier calls.
 */
#include "game/ludo/rules/CellOccupancy.h"

#include <gtest/gtest.h>

namespace pellino::ludo::rules {
namespace {

std::vector<CellPawn> Pawns(std::initializer_list<CellPawn> list) { return list; }

TEST(CellOccupancy, OrderIsOwnerThenArrival) {
    // Owner ids compare as text, so "u10" comes before "u2".
    auto pawns = Pawns({{"u2", 0, 1}, {"u1", 3, 3}, {"u1", 1, 2}, {"u10", 2, 4}});
    SortCellPawns(pawns);
    const std::vector<CellPawn> expected = {{"u1", 1, 2}, {"u1", 3, 3}, {"u10", 2, 4}, {"u2", 0, 1}};
    EXPECT_EQ(pawns, expected);
}

TEST(CellOccupancy, APawnAddedTwiceIsListedOnceWithANewArrivalNumber) {
    CellOccupancy cell;
    cell.Add("a", 0);
    cell.Add("b", 1);
    const CellPawn& again = cell.Add("a", 0);
    EXPECT_EQ(cell.Count(), 2u);
    EXPECT_EQ(again.SortIndexOnCell, 2);  // the list length after re-adding
    EXPECT_TRUE(cell.Remove("b", 1));
    EXPECT_FALSE(cell.Remove("b", 1));
    EXPECT_EQ(cell.Count(), 1u);
}

TEST(FindInsecurePawns, LonePawnsOfOthersOnAnUnsafeCellAreCaptured) {
    struct Case {
        const char* name;
        std::vector<CellPawn> pawns;
        bool safe;
        // Indices into `pawns`, not pawn ids: the lone red pawn has id 0 but is reported as 3.
        std::vector<std::size_t> expected;
    } cases[] = {
        {"lone red beside a blue block", {{"blue", 0, 1}, {"blue", 1, 2}, {"green", 0, 3}, {"red", 0, 4}}, false, {3}},
        {"two lone pawns of two owners", {{"blue", 0, 1}, {"green", 2, 2}, {"red", 1, 3}}, false, {0, 2}},
        {"safe cell", {{"blue", 0, 1}, {"green", 2, 2}}, true, {}},
        {"mover alone", {{"green", 2, 1}}, false, {}},
        {"own pawns never", {{"green", 0, 1}, {"green", 2, 2}}, false, {}},
    };
    // Green is the mover, so its lone pawn at index 1 of the two-owner row is skipped.
    for (const auto& c : cases) EXPECT_EQ(FindInsecurePawns(c.pawns, c.safe, "green"), c.expected) << c.name;
}

}  // namespace
}  // namespace pellino::ludo::rules
