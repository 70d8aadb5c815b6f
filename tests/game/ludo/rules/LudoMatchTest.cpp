#include "game/ludo/rules/LudoMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/ludo/rules/LudoBoardLayout.h"

namespace pellino::ludo::rules {
namespace {

const LudoBoardLayout& L() { return LudoBoardLayout::Classic(); }

SeatSetup Seat(int pos, std::string id, std::array<int, 4> pawns = {-1, -1, -1, -1}) {
    SeatSetup s;
    s.Position = pos;
    s.UserId = std::move(id);
    s.Name = s.UserId;
    s.IsBot = true;
    s.PawnPositions = pawns;
    return s;
}

// Any fixed value; the tests that need numbers play them with Roll(dice).
RandomFn Zero() {
    return [](int lo, int) { return lo; };
}

// Every pawn on the path is listed on exactly its cell, and no cell lists anything else.
void ExpectCellsConsistent(const LudoMatch& m) {
    std::size_t onBoard = 0;
    for (const auto& seat : m.Seats())
        for (const auto& pawn : seat.Pawns) {
            if (pawn.Position == HomePosition) continue;
            ++onBoard;
            const auto cell = m.CellPawns(L().CellIdAt(seat.Position, pawn.Position));
            EXPECT_EQ(std::count_if(cell.begin(), cell.end(),
                                    [&](const CellPawn& p) { return p.OwnerId == seat.UserId && p.PawnId == pawn.Id; }),
                      1);
        }
    std::size_t listed = 0;
    for (const auto& c : L().Cells()) listed += m.CellPawns(c.Id).size();
    EXPECT_EQ(listed, onBoard);
}

TEST(LudoMatch, LandingOnALonePawnCapturesItButNotABlock) {
    // Mover area 1 ("g") at its index 10 = track 23. Area 0 pawns: "r" lone at track 26? Use the
    // cell two steps ahead: area 1 index 12 = track 25 = area 0 index 25 = area 3 index 38.
    LudoMatch m({Seat(0, "r", {25, -1, -1, -1}), Seat(1, "g", {10, -1, -1, -1}), Seat(3, "b", {38, 38, -1, -1})}, Zero());
    ASSERT_TRUE(m.BeginTurn());
    // Turn order starts at position 0; pass it to reach "g".
    m.PassTurn();
    ASSERT_EQ(m.BeginTurn()->Seat, 1);
    const auto roll = m.Roll(2);
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->SingleChoice, 0);
    const auto move = m.Move(0);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->Steps, (std::vector<int>{11, 12}));
    ASSERT_EQ(move->Captures.size(), 1u);
    EXPECT_EQ(move->Captures[0].Seat, 0);
    EXPECT_EQ(move->Captures[0].FromPosition, 25);
    EXPECT_EQ(m.Seat(0)->Pawns[0].Position, HomePosition);
    EXPECT_EQ(m.Seat(3)->Pawns[0].Position, 38);
    EXPECT_EQ(m.Seat(3)->Pawns[1].Position, 38);
    EXPECT_TRUE(m.Flags().IsPlayerBite);
    ExpectCellsConsistent(m);
    // A capture gives the same player another turn.
    EXPECT_EQ(m.BeginTurn()->Seat, 1);
}

TEST(LudoMatch, SafeCellsProtectAndOpeningLandsOnTheStartCell) {
    // "r" stands on area 1's start cell (track 13 = area 0 index 13).
    LudoMatch m({Seat(0, "r", {13, -1, -1, -1}), Seat(1, "g")}, Zero());
    m.BeginTurn();
    m.PassTurn();
    ASSERT_EQ(m.BeginTurn()->Seat, 1);
    const auto roll = m.Roll(6);
    EXPECT_EQ(roll->Movable, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(roll->SingleChoice);
    const auto move = m.Move(2);
    EXPECT_EQ(move->To, 0);
    EXPECT_TRUE(move->LandedSafe);
    EXPECT_TRUE(move->Captures.empty());
    EXPECT_EQ(m.CellPawns(L().CellIdAt(1, 0)).size(), 2u);
    ExpectCellsConsistent(m);
}

TEST(LudoMatch, SixesGiveExtraTurnsUntilTheThirdSixPassesTheTurn) {
    LudoMatch m({Seat(0, "r", {10, -1, -1, -1}), Seat(2, "y", {-1, -1, -1, -1})}, Zero());
    ASSERT_EQ(m.BeginTurn()->Seat, 0);
    m.Roll(6);
    m.Move(0);
    auto t = m.BeginTurn();
    EXPECT_EQ(t->Seat, 0);
    EXPECT_TRUE(t->SamePlayer);
    m.Roll(6);
    m.Move(0);
    EXPECT_EQ(m.BeginTurn()->Seat, 0);
    const auto third = m.Roll(6);
    EXPECT_TRUE(third->ThreeSixes);
    EXPECT_TRUE(third->Movable.empty());
    EXPECT_EQ(m.Seat(0)->Pawns[0].Position, 22);
    EXPECT_FALSE(m.Move(0));
    EXPECT_EQ(m.BeginTurn()->Seat, 2);
}

TEST(LudoMatch, NoMovablePawnPassesEvenOnASix) {
    LudoMatch m({Seat(0, "r", {54, 56, 56, 56}), Seat(2, "y")}, Zero());
    m.BeginTurn();
    const auto roll = m.Roll(3);
    EXPECT_TRUE(roll->Movable.empty());
    EXPECT_EQ(m.BeginTurn()->Seat, 2);
    m.Roll(6);
    m.Move(0);
    EXPECT_EQ(m.BeginTurn()->Seat, 2);  // the six moved a pawn
    EXPECT_EQ(m.Roll(5)->Movable, std::vector<int>{0});
}

TEST(LudoMatch, TheFourthPawnRanksThePlayerWithoutAnExtraTurn) {
    LudoMatch m({Seat(0, "r", {54, 56, 56, 56}), Seat(1, "g", {54, 56, 56, 56}), Seat(2, "y", {30, -1, -1, -1})},
                Zero());
    m.BeginTurn();
    auto move = m.Move(0);
    EXPECT_FALSE(move);  // no roll yet
    m.Roll(2);
    move = m.Move(0);
    ASSERT_TRUE(move);
    EXPECT_TRUE(move->EnteredWinBox);
    EXPECT_TRUE(move->SeatFinished);
    EXPECT_EQ(move->Rank, 1);
    EXPECT_EQ(m.Seat(0)->State, SeatState::Win);
    EXPECT_EQ(m.BeginTurn()->Seat, 1);
    m.Roll(2);
    EXPECT_EQ(m.Move(0)->Rank, 2);
    EXPECT_FALSE(m.BeginTurn());
    EXPECT_TRUE(m.IsGameOver());
    const auto rows = m.Results();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].UserId, "r");
    EXPECT_EQ(rows[1].UserId, "g");
    EXPECT_EQ(rows[2].UserId, "y");
    EXPECT_EQ(rows[2].Rank, 3);
}

TEST(LudoMatch, AWinBoxEntryThatDoesNotFinishGivesAnExtraTurn) {
    LudoMatch m({Seat(0, "r", {54, 20, -1, -1}), Seat(2, "y")}, Zero());
    m.BeginTurn();
    m.Roll(2);
    EXPECT_TRUE(m.Move(0)->EnteredWinBox);
    EXPECT_EQ(m.BeginTurn()->Seat, 0);
}

TEST(LudoMatch, LeavingSeatsAreSkippedAndEndTheGame) {
    LudoMatch m({Seat(0, "a", {5, -1, -1, -1}), Seat(1, "b"), Seat(2, "c")}, Zero());
    m.LeaveSeat(1);
    EXPECT_EQ(m.BeginTurn()->Seat, 0);
    m.Roll(1);
    m.Move(0);
    EXPECT_EQ(m.BeginTurn()->Seat, 2);
    m.LeaveSeat(0);
    EXPECT_TRUE(m.CellPawns(L().CellIdAt(0, 6)).empty());
    EXPECT_FALSE(m.BeginTurn());
    EXPECT_TRUE(m.IsGameOver());
    const auto rows = m.Results();
    ASSERT_EQ(rows.size(), 1u);  // the vacated seats are not listed
    EXPECT_EQ(rows[0].UserId, "c");
}

TEST(LudoMatch, RefusesMovesThatAreNotAllowed) {
    LudoMatch m({Seat(0, "a", {5, -1, -1, 56}), Seat(1, "b")}, Zero());
    EXPECT_FALSE(m.Roll(3));  // no turn yet
    m.BeginTurn();
    EXPECT_FALSE(m.Roll(7));
    m.Roll(6);
    EXPECT_FALSE(m.Move(3));  // won pawn
    EXPECT_FALSE(m.Move(4));
    EXPECT_TRUE(m.Move(1));
    EXPECT_FALSE(m.Move(0));  // one move per roll
}

TEST(LudoMatch, SeatsWithABadPositionOrARepeatedIdAreLeftOut) {
    LudoMatch m({Seat(2, "b"), Seat(0, "a"), Seat(4, "x"), Seat(1, "a"), Seat(2, "c")}, Zero());
    ASSERT_EQ(m.Seats().size(), 2u);
    EXPECT_EQ(m.Seats()[0].UserId, "a");
    EXPECT_EQ(m.Seats()[1].UserId, "b");
    EXPECT_EQ(m.BeginTurn()->Seat, 0);
}

TEST(LudoMatch, PawnsSharingACellAreInTheCellsOrder) {
    // Two seats on area 0's index 33 (a plain cell on the right arm): owner order, then arrival.
    LudoMatch m({Seat(0, "b", {33, -1, -1, -1}), Seat(2, "a", {7, -1, -1, -1})}, Zero());
    const int cellId = L().CellIdAt(0, 33);
    ASSERT_EQ(L().PathIndexOf(2, cellId), 7);
    const auto pawns = m.CellPawns(cellId);
    ASSERT_EQ(pawns.size(), 2u);
    EXPECT_EQ(pawns[0].OwnerId, "a");
    EXPECT_EQ(pawns[1].OwnerId, "b");
}

TEST(LudoMatch, ComputerChoiceSeesOpponentsOnItsOwnPath) {
    // Opponent "g" (area 1) at its index 44 = track 5 = area 0 index 5: a home pawn's -1 + 6 hits it.
    LudoMatch m({Seat(0, "r", {-1, -1, 20, -1}), Seat(1, "g", {44, -1, -1, -1})}, Zero());
    m.BeginTurn();
    m.Roll(6);
    EXPECT_EQ(m.OpponentIndicesFor(0), std::vector<int>{5});
    const auto choice = m.ChooseComputerPawn();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->PawnId, 0);
    EXPECT_EQ(choice->Reason, AiReason::Kill);
    const auto move = m.Move(choice->PawnId);
    EXPECT_EQ(move->To, 0);
    EXPECT_TRUE(move->Captures.empty());
}

struct GameSummary {
    int turns = 0;
    std::vector<ResultRow> rows;
    std::vector<int> dice;
};

GameSummary PlayWholeGame(int seats, std::uint64_t seed, bool weighted) {
    SeededRandom rng(seed);
    std::vector<SeatSetup> setup;
    const int positions[4][4] = {{}, {}, {0, 2}, {0, 1, 2}};
    for (int i = 0; i < seats; ++i) {
        const int pos = seats == 4 ? i : positions[seats][i];
        setup.push_back(Seat(pos, "user" + std::to_string(pos)));
    }
    LudoMatch m(setup, rng.AsFunction(), MatchOptions{0, weighted});
    GameSummary g;
    while (auto turn = m.BeginTurn()) {
        ++g.turns;
        if (g.turns > 20000) {
            ADD_FAILURE() << "game does not end";
            break;
        }
        const auto roll = m.Roll();
        EXPECT_TRUE(roll);
        g.dice.push_back(roll->Dice);
        if (roll->ThreeSixes || roll->Movable.empty()) continue;
        const auto choice = m.ChooseComputerPawn();
        EXPECT_TRUE(choice);
        if (roll->SingleChoice) {
            EXPECT_EQ(choice->PawnId, *roll->SingleChoice);
        }
        EXPECT_TRUE(m.Move(choice->PawnId));
        if (g.turns % 50 == 0) ExpectCellsConsistent(m);
    }
    EXPECT_TRUE(m.IsGameOver());
    EXPECT_LE(m.ActiveSeatCount(), 1);
    g.rows = m.Results();
    return g;
}

TEST(LudoMatch, SeededWholeGamesEndWithEveryRankAssigned) {
    for (int seats : {2, 3, 4})
        for (std::uint64_t seed : {1ull, 2ull, 99ull})
            for (bool weighted : {true, false}) {
                const auto g = PlayWholeGame(seats, seed, weighted);
                ASSERT_EQ(g.rows.size(), static_cast<std::size_t>(seats));
                std::set<int> ranks;
                for (const auto& r : g.rows) ranks.insert(r.Rank);
                EXPECT_EQ(ranks.size(), static_cast<std::size_t>(seats)) << seats << " seats, seed " << seed;
                EXPECT_EQ(*ranks.begin(), 1);
                EXPECT_EQ(*ranks.rbegin(), seats);
                for (std::size_t i = 1; i < g.rows.size(); ++i) EXPECT_LT(g.rows[i - 1].Rank, g.rows[i].Rank);
            }
}

// A mirror that is only told each turn's seat and number (as a room's client is) keeps the same game as
// the match that decided it, in every mode: same moves, captures, extra turns and ranks.
TEST(LudoMatch, AMirrorFedTheNamedTurnsKeepsTheDecidingMatch) {
    for (int toFinish : {1, 2, 4})
        for (std::uint64_t seed : {3ull, 17ull}) {
            pellino::rules::SeededRandom random(seed);
            MatchOptions options;
            options.WeightedDice = false;
            options.PawnsToFinish = toFinish;
            std::vector<SeatSetup> seats{Seat(0, "a"), Seat(1, "b"), Seat(3, "c")};
            LudoMatch server(seats, random.AsFunction(), options);
            LudoMatch mirror(seats, Zero(), options);
            int turns = 0;
            while (auto turn = server.BeginTurn()) {
                ASSERT_LT(++turns, 5000);
                const auto named = mirror.BeginTurnAt(turn->Seat, turn->DiceNumber);
                ASSERT_TRUE(named);
                EXPECT_EQ(named->SamePlayer, turn->SamePlayer) << "turn " << turns;
                const auto roll = server.Roll();
                const auto mirrored = mirror.Roll(roll->Dice);
                ASSERT_TRUE(mirrored);
                EXPECT_EQ(mirrored->ThreeSixes, roll->ThreeSixes);
                EXPECT_EQ(mirrored->Movable, roll->Movable);
                if (roll->Movable.empty()) continue;
                const int pawn = roll->Movable[static_cast<std::size_t>(turns) % roll->Movable.size()];
                const auto move = server.Move(pawn);
                const auto copy = mirror.Move(pawn);
                ASSERT_TRUE(move && copy);
                EXPECT_EQ(copy->To, move->To);
                EXPECT_EQ(copy->Captures.size(), move->Captures.size());
                EXPECT_EQ(copy->Rank, move->Rank);
            }
            for (const auto& s : server.Seats()) {
                const MatchSeat* m = mirror.Seat(s.Position);
                ASSERT_NE(m, nullptr);
                EXPECT_EQ(m->Rank, s.Rank) << "seat " << s.Position << ", " << toFinish << " to finish";
                for (std::size_t i = 0; i < s.Pawns.size(); ++i) EXPECT_EQ(m->Pawns[i].Position, s.Pawns[i].Position);
            }
            // "1 Goti": a seat finishes with its first pawn in the win box.
            if (toFinish == 1) {
                for (const auto& s : mirror.Seats()) {
                    if (s.Rank == 0) continue;
                    EXPECT_EQ(std::count_if(s.Pawns.begin(), s.Pawns.end(), [](const PawnState& p) { return p.IsWin; }), 1);
                }
            }
            ExpectCellsConsistent(mirror);
        }
}

TEST(LudoMatch, ANamedTurnKeepsTheSixCountOnlyForAnExtraTurn) {
    LudoMatch m({Seat(0, "r", {10, -1, -1, -1}), Seat(2, "y", {20, -1, -1, -1}), Seat(3, "b")}, Zero());
    ASSERT_TRUE(m.BeginTurnAt(0, 6));
    m.Roll(6);
    m.Move(0);
    EXPECT_TRUE(m.BeginTurnAt(0, 6)->SamePlayer);
    EXPECT_EQ(m.Roll(6)->Movable.size(), 4u);
    m.Move(0);
    ASSERT_TRUE(m.BeginTurnAt(0, 6));
    EXPECT_TRUE(m.Roll(6)->ThreeSixes);
    // The turn given to another seat starts afresh, and so does a turn that was cut short (skipped
    // after the roll): the seat's earlier sixes no longer count.
    EXPECT_FALSE(m.BeginTurnAt(2, 6)->SamePlayer);
    m.Roll(6);
    EXPECT_EQ(m.Flags().Player6Count, 1);
    EXPECT_FALSE(m.BeginTurnAt(2, 6)->SamePlayer);
    EXPECT_EQ(m.Flags().Player6Count, 0);

    // A turn whose number the room keeps to itself (0) is rolled with the number the roll brings.
    LudoMatch hidden({Seat(0, "r", {10, -1, -1, -1}), Seat(1, "g")}, Zero());
    ASSERT_TRUE(hidden.BeginTurnAt(0, 0));
    EXPECT_EQ(hidden.Roll(4)->Movable, std::vector<int>{0});
    EXPECT_EQ(hidden.Move(0)->To, 14);

    // Refused, changing nothing: a seat nobody holds, a finished seat, a number off the dice.
    SeatSetup finished = Seat(0, "r", {56, 56, 56, 56});
    finished.Rank = 1;
    LudoMatch done({finished, Seat(1, "g"), Seat(2, "y")}, Zero());
    ASSERT_TRUE(done.BeginTurnAt(1, 3));
    for (auto [pos, dice] : {std::pair{3, 2}, {0, 2}, {2, -1}, {2, 7}}) {
        EXPECT_FALSE(done.BeginTurnAt(pos, dice)) << pos << " " << dice;
        EXPECT_EQ(done.CurrentSeat(), 1);
        EXPECT_EQ(done.PendingDice(), 3);
    }
}

TEST(LudoMatch, TheSameSeedPlaysTheSameGame) {
    const auto a = PlayWholeGame(4, 12345, true);
    const auto b = PlayWholeGame(4, 12345, true);
    EXPECT_EQ(a.turns, b.turns);
    EXPECT_EQ(a.dice, b.dice);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(a.rows[i].UserId, b.rows[i].UserId);
    // The weighted draw never produces the unreachable 3 of list D, but every face appears over a game.
    std::set<int> faces(a.dice.begin(), a.dice.end());
    EXPECT_EQ(faces.size(), 6u);
}

}  // namespace
}  // namespace pellino::ludo::rules
