/*
 * Checks how the computer player picks a pawn. Opponents' cells are first translated into indices
 * on the computer's own path, and the choice then compares those indices with its movable pawns
 * and the roll. The reasons are tried in a fixed order, from capture down to moving the most
 * advanced pawn, and the later tests call single steps of that chain directly to pin down their
 * gaps and ties.
 */
#include "game/ludo/rules/LudoAi.h"

#include <gtest/gtest.h>

#include "game/ludo/rules/LudoBoardLayout.h"

namespace pellino::ludo::rules {
namespace {

// Marks pawns at home as safe too, so they are not treated as pawns that need to flee.
AiPawn P(int id, int pos) { return AiPawn{id, pos, pos == HomePosition || IsSafePosition(pos)}; }

TEST(LudoAi, OpponentIndicesOnTheComputersOwnPath) {
    const auto& L = LudoBoardLayout::Classic();
    // Area 1's pawn at its index 40 stands on track cell 1 = area 0's index 1; its home column and the
    // track cell just behind area 0's start are not on area 0's path.
    const std::vector<int> cells = {L.CellIdAt(1, 40), L.CellIdAt(1, 52), L.CellIdAt(2, 25), L.CellIdAt(3, 56)};
    // An unreachable cell yields -1 rather than being dropped, so results stay aligned with the
    // input cells.
    EXPECT_EQ(OpponentIndices(L, 0, cells), (std::vector<int>{1, -1, -1, -1}));
    // Area 2 starts at track cell 26, so track cell 30 is its index 4.
    EXPECT_EQ(OpponentIndices(L, 2, std::vector<int>{L.CellIdAt(0, 30)}), (std::vector<int>{4}));
}

TEST(LudoAi, CaptureTestUsesMinusOnePlusSixForHomePawns) {
    const std::vector<AiPawn> movable = {P(0, -1), P(1, -1), P(2, 20)};
    const std::vector<int> opponents = {5};
    // -1 + 6 = 5 matches the opponent at 5, although a pawn leaving home lands on index 0. Pawns 0
    // and 1 both match, and the first is taken.
    const auto choice = ChooseAiPawn(movable, opponents, 6);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->PawnId, 0);
    EXPECT_EQ(choice->Reason, AiReason::Kill);
}

TEST(LudoAi, ChainOrder) {
    // Each row is built so that its expected reason is the first one to apply. In "win box unless
    // a capture", 53 + 3 = 56 would reach the win box, but 20 + 3 = 23 hits an opponent and wins.
    // In "safe landing", 5 + 3 = 8 and 18 + 3 = 21 are both safe, so the pawn further ahead moves.
    struct Case {
        const char* name;
        std::vector<AiPawn> movable;
        std::vector<int> opponents;
        int roll;
        int pawn;
        AiReason reason;
    } cases[] = {
        {"capture first", {P(0, 10), P(1, 30)}, {34}, 4, 1, AiReason::Kill},
        {"capture ignores safe cells", {P(0, 10), P(1, 30)}, {13}, 3, 0, AiReason::Kill},
        {"open lowest home pawn on a six", {P(0, 20), P(1, -1), P(2, -1)}, {40}, 6, 1, AiReason::Open},
        {"no open without a six: win box", {P(0, 20), P(1, 53)}, {}, 3, 1, AiReason::WinBox},
        {"win box unless a capture", {P(0, 20), P(1, 53)}, {23}, 3, 0, AiReason::Kill},
        {"flee from close behind", {P(0, 30), P(1, 12)}, {9}, 1, 1, AiReason::Flee},
        {"flee across the start", {P(0, 2), P(1, 30)}, {50}, 1, 0, AiReason::Flee},
        {"home-column opponent makes 1..4 flee", {P(0, 3), P(1, 30)}, {-1}, 1, 0, AiReason::Flee},
        {"safe landing, highest first", {P(0, 5), P(1, 18), P(2, 30)}, {}, 3, 1, AiReason::SafeCell},
        {"follow opponent just behind (safe pawn too)", {P(0, 13), P(1, 30)}, {10}, 1, 0, AiReason::Follow},
        {"follow a home-column opponent at 0..3", {P(0, 0), P(1, 30)}, {-1}, 1, 0, AiReason::Follow},
        {"most advanced", {P(0, 10), P(1, 30)}, {}, 1, 1, AiReason::Highest},
        {"single choice skips the chain", {P(0, 10)}, {14}, 4, 0, AiReason::SingleChoice},
        {"block on one cell is single", {P(0, 10), P(1, 10)}, {14}, 4, 0, AiReason::SingleChoice},
    };
    for (const auto& c : cases) {
        // Two pawns on one cell count as a single choice, so that row reports SingleChoice even
        // though 10 + 4 = 14 would capture.
        const auto choice = ChooseAiPawn(c.movable, c.opponents, c.roll);
        ASSERT_TRUE(choice) << c.name;
        EXPECT_EQ(choice->PawnId, c.pawn) << c.name;
        EXPECT_EQ(choice->Reason, c.reason) << c.name;
    }
    EXPECT_FALSE(ChooseAiPawn({}, {}, 6));
}

// A gap is the pawn's position minus the opponent's, so a positive gap means the opponent is
// behind.
TEST(LudoAi, FleeKeepsTheSmallestGapAndAWrapChoiceBeatsOrdinaryGaps) {
    // Gaps: pawn 1 (at 10) has 2, pawn 0 (at 20) has 1: the smaller gap wins.
    EXPECT_EQ(GetAIInsecurePawn(std::vector<AiPawn>{P(1, 10), P(0, 20)}, std::vector<int>{8, 19}), 0);
    // Equal gaps: the earlier candidate (lower position) stays.
    EXPECT_EQ(GetAIInsecurePawn(std::vector<AiPawn>{P(0, 20), P(1, 10)}, std::vector<int>{7, 17}), 1);
    // Pawn at 2 with an opponent at 50 (gap -48) is kept even though pawn 1 has gap 1 later on.
    EXPECT_EQ(GetAIInsecurePawn(std::vector<AiPawn>{P(0, 2), P(1, 30)}, std::vector<int>{50, 29}), 0);
    // Safe pawns never flee; gap 6 is too far.
    EXPECT_FALSE(GetAIInsecurePawn(std::vector<AiPawn>{P(0, 13)}, std::vector<int>{12}));
    EXPECT_FALSE(GetAIInsecurePawn(std::vector<AiPawn>{P(0, 20)}, std::vector<int>{14}));
    EXPECT_FALSE(GetAIInsecurePawn(std::vector<AiPawn>{P(0, 20)}, std::vector<int>{}));
}

TEST(LudoAi, FollowAndHighestTieBreaks) {
    // Both gaps are 2, and the pawn with the lower position is kept.
    EXPECT_EQ(GetAIPawnToFollowOpponent(std::vector<AiPawn>{P(0, 14), P(1, 24)}, std::vector<int>{12, 22}), 0);
    // A gap of 14 - 9 = 5 is too far to follow.
    EXPECT_FALSE(GetAIPawnToFollowOpponent(std::vector<AiPawn>{P(0, 14)}, std::vector<int>{9}));
    // Pawns 2 and 3 tie at 30, and the one listed first is kept.
    EXPECT_EQ(GetAIHighestIndexPawn(std::vector<AiPawn>{P(2, 30), P(3, 30), P(0, 5)}), 2);
    EXPECT_EQ(GetAIPawnToMoveSafeCell(std::vector<AiPawn>{P(0, 18), P(1, 18)}, 3), 0);
}

}  // namespace
}  // namespace pellino::ludo::rules
