/*
 * Drives a SnakesMatch by hand through its steps and checks what each one reports. NextTurn, or
 * BeginTurnAt when the seat is named from outside, opens a turn; Roll judges its dice; Move walks
 * the pawn; ResolveSlide takes it along a snake or ladder when Move reports one. A step out of
 * that order, or by the wrong seat, is refused. Positions are indexes from 0 to 99, with -1 for a
 * pawn still waiting, so index 21 is the cell numbered 22. The last tests play whole seeded games
 * over the same steps.
 */
#include "game/snakes/rules/SnakesMatch.h"

#include <gtest/gtest.h>

#include <set>

#include "ScriptedRandom.h"
#include "game/rules/Random.h"

namespace pellino::snakes {
namespace {

// Seat i gets the id "u<i>" and position i, so turns start in the order u0, u1, u2. With bots set,
// u0 still stays human, which lets one match test both kinds of seat.
std::vector<SSeat> MakeSeats(int n, bool bots = false) {
    std::vector<SSeat> seats;
    for (int i = 0; i < n; ++i) {
        SSeat s;
        s.UserId = "u" + std::to_string(i);
        s.Name = "Player " + std::to_string(i);
        s.Pos = i;
        s.IsBot = bots && i > 0;
        seats.push_back(s);
    }
    return seats;
}

class SnakesMatchTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts again from seed 1,
    // whatever ran before.
    rules::SeededRandom random{1};

    // Starts the next turn, fixes its dice and rolls; checks the seat on turn.
    SRollStep Turn(SnakesMatch& m, const std::string& user, int dice) {
        const STurnStep t = m.NextTurn();
        // EXPECT rather than ASSERT: the fatal macros return without a value and so do not compile
        // in a function that returns a step.
        EXPECT_TRUE(t.Accepted);
        EXPECT_FALSE(t.GameOver);
        EXPECT_EQ(t.Turn.UserId, user);
        // The dice can only be fixed between the opening of the turn and its roll, and this
        // replaces the number that NextTurn drew.
        EXPECT_TRUE(m.SetTurnDice(dice));
        return m.Roll(user);
    }
};

TEST_F(SnakesMatchTest, OnlyASixBringsAWaitingPawnOnAndThenRollsAgain) {
    SnakesMatch m(MakeSeats(2), {}, random.AsFunction());
    // A NoMove ends the turn at Roll, with no Move to follow. u1 has to play its own turn in
    // between, because Turn checks that the named user is the one on turn.
    for (int d = 1; d <= 5; ++d) {
        EXPECT_EQ(Turn(m, "u0", d).Kind, SRollKind::NoMove) << d;
        EXPECT_EQ(Turn(m, "u1", 1).Kind, SRollKind::NoMove);
    }
    const SRollStep roll = Turn(m, "u0", 6);
    ASSERT_EQ(roll.Kind, SRollKind::Move);
    EXPECT_EQ(roll.From, -1);
    EXPECT_EQ(roll.To, 0);
    EXPECT_TRUE(m.AnyPawnWaiting());
    const SMoveStep mv = m.Move("u0");
    EXPECT_TRUE(mv.Entered);
    EXPECT_TRUE(m.AnyPawnWaiting()) << "u1 still waits";
    EXPECT_EQ(mv.To, 0);  // cell 1, not cell 6
    EXPECT_EQ(m.FindSeat("u0")->Position, 0);
    // The six that brought the pawn on also earns another roll, so the same seat comes up again. A
    // 4 from index 0 then ends at index 4, and with no six the turn goes to u1.
    const STurnStep again = m.NextTurn();
    EXPECT_TRUE(again.SameSeat);
    EXPECT_EQ(again.Turn.UserId, "u0");
    ASSERT_TRUE(m.SetTurnDice(4));
    ASSERT_EQ(m.Roll("u0").Kind, SRollKind::Move);
    EXPECT_EQ(m.Move("u0").To, 4);
    EXPECT_EQ(m.NextTurn().Turn.UserId, "u1");
    m.SetTurnDice(6);
    m.Roll("u1");
    m.Move("u1");
    EXPECT_FALSE(m.AnyPawnWaiting());
}

// Index 99 must be hit exactly: 93 + 6 = 99 is a move, while 94 + 6 = 100 overshoots, so the roll
// gives NoMove and To stays -1.
TEST_F(SnakesMatchTest, TheFinishMustBeExact) {
    struct Case { int Start; int Dice; SRollKind Kind; int To; };
    const Case cases[] = {
        {93, 6, SRollKind::Move, 99},  {94, 6, SRollKind::NoMove, -1}, {94, 5, SRollKind::Move, 99},
        {98, 1, SRollKind::Move, 99},  {98, 2, SRollKind::NoMove, -1}, {90, 3, SRollKind::Move, 93},
    };
    for (bool bot : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "start " << c.Start << " dice " << c.Dice << " bot " << bot);
            SnakesMatch m(MakeSeats(3, true), {.Level = 3}, random.AsFunction());
            const std::string user = bot ? "u1" : "u0";
            // The bot sits second, so u0 must use up a turn first. Its pawn is still waiting, and
            // a 1 cannot bring it on, so the roll alone ends that turn.
            if (bot) Turn(m, "u0", 1);
            ASSERT_TRUE(m.SetPawnPosition(user, c.Start));
            const SRollStep r = Turn(m, user, c.Dice);
            EXPECT_EQ(r.Kind, c.Kind);
            EXPECT_EQ(r.To, c.To);
            if (r.Kind == SRollKind::NoMove) {
                EXPECT_FALSE(m.IsPlayerGet6()) << "an unusable six gives no extra roll";
                // Matters most for the 94 and 6 case: a six that moves nothing must still hand the
                // turn to another seat.
                EXPECT_NE(m.NextTurn().Turn.UserId, user);
            }
        }
    }
}

// 93 + 6 = 99 finishes with a six, and the finish outweighs the extra roll: u1 is next, not u0
// again.
TEST_F(SnakesMatchTest, FinishingWithASixEndsTheSeatsTurnsAndRanksIt) {
    SnakesMatch m(MakeSeats(3), {}, random.AsFunction());
    m.SetPawnPosition("u0", 93);
    ASSERT_EQ(Turn(m, "u0", 6).Kind, SRollKind::Move);
    const SMoveStep mv = m.Move("u0");
    EXPECT_TRUE(mv.Finished);
    EXPECT_EQ(mv.Rank, 1);
    EXPECT_EQ(mv.Slide.Kind, SSlideKind::None);
    EXPECT_EQ(m.FindSeat("u0")->State, SPlayerState::WIN);
    const STurnStep next = m.NextTurn();
    EXPECT_FALSE(next.SameSeat);
    EXPECT_EQ(next.Turn.UserId, "u1");
    // A 1 leaves u1's waiting pawn where it is, so Roll completes the turn and NextTurn can be
    // called without a Move.
    m.SetTurnDice(1);
    m.Roll("u1");
    // The finished seat is skipped from now on.
    EXPECT_EQ(m.NextTurn().Turn.UserId, "u2");
}

// With two seats, one finish leaves a single unranked seat, and that ends the game at the next
// NextTurn. u0's 2 only passes the turn, since its pawn is waiting; u1 then finishes with 98 + 1 =
// 99.
TEST_F(SnakesMatchTest, TwoSeatGameEndsWithTheOtherSeatLast) {
    SnakesMatch m(MakeSeats(2), {}, random.AsFunction());
    m.SetPawnPosition("u1", 98);
    Turn(m, "u0", 2);
    ASSERT_EQ(Turn(m, "u1", 1).Kind, SRollKind::Move);
    EXPECT_EQ(m.Move("u1").Rank, 1);
    const STurnStep end = m.NextTurn();
    EXPECT_TRUE(end.GameOver);
    EXPECT_TRUE(m.IsGameOver());
    const auto rows = m.Results();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].UserId, "u1");
    EXPECT_EQ(rows[0].Rank, 1);
    // Pos is the seat's place at the table, not its place in the ranking; u1 sits at 1 and is
    // listed first.
    EXPECT_EQ(rows[0].Pos, 1);
    EXPECT_EQ(rows[1].UserId, "u0");
    EXPECT_EQ(rows[1].Rank, 2);  // no rank: the table's player count
    EXPECT_EQ(rows[1].WinAmt, 0.0);
    // Once the game is over, a roll is refused even for a seat that never finished.
    EXPECT_EQ(m.Roll("u0").Kind, SRollKind::Refused);
}

TEST_F(SnakesMatchTest, UnrankedSeatsTakeTheTablesPlayerCount) {
    // Three seats at a table for four: the unranked seat must be listed with 4, the table's size,
    // and not with 3, the number of seats filled.
    SnakesMatch m(MakeSeats(3), {.MaxPlayer = 4}, random.AsFunction());
    m.SetWinRank("u2", 1);
    m.SetWinRank("u1", 2);
    // Rank 0 is not accepted, so u0 stays unranked and takes the fallback in the last row.
    EXPECT_FALSE(m.SetWinRank("u0", 0));
    const auto rows = m.Results();
    EXPECT_EQ(rows[0].UserId, "u2");
    EXPECT_EQ(rows[1].UserId, "u1");
    EXPECT_EQ(rows[2].Rank, 4);
    // Two of the three seats hold a rank, so no turn is opened at all, although nobody has rolled
    // yet.
    EXPECT_TRUE(m.NextTurn().GameOver);
}

TEST_F(SnakesMatchTest, TheThirdSixInARowIsForfeited) {
    SnakesMatch m(MakeSeats(2), {}, random.AsFunction());
    m.SetPawnPosition("u0", 10);
    ASSERT_EQ(Turn(m, "u0", 6).Kind, SRollKind::Move);
    m.Move("u0");  // 16
    ASSERT_EQ(Turn(m, "u0", 6).Kind, SRollKind::Move);
    m.Move("u0");  // 22
    // Two sixes in a row are still played in full, 10 to 16 to 22. The count stands at 2 before
    // the roll that is forfeited.
    EXPECT_EQ(m.Player6Count(), 2);
    const SRollStep third = Turn(m, "u0", 6);
    EXPECT_EQ(third.Kind, SRollKind::ThirdSixForfeit);
    // A forfeited roll leaves nothing to move: the pawn stays on 22 instead of reaching 28, and
    // the turn goes on to u1 with the count back at 0.
    EXPECT_EQ(m.Move("u0").Accepted, false);
    EXPECT_EQ(m.FindSeat("u0")->Position, 22);
    const STurnStep next = m.NextTurn();
    EXPECT_EQ(next.Turn.UserId, "u1");
    EXPECT_EQ(m.Player6Count(), 0);
    EXPECT_FALSE(m.IsPlayerGet6());
}

TEST_F(SnakesMatchTest, ANonSixBetweenSixesResetsTheCount) {
    SnakesMatch m(MakeSeats(2), {}, random.AsFunction());
    m.SetPawnPosition("u0", 10);
    Turn(m, "u0", 6);
    m.Move("u0");
    Turn(m, "u0", 6);
    m.Move("u0");
    Turn(m, "u0", 2);
    m.Move("u0");
    // Checked before NextTurn, so the reset must come from playing the 2 and not from the change
    // of seat.
    EXPECT_EQ(m.Player6Count(), 0);
    EXPECT_EQ(m.NextTurn().Turn.UserId, "u1");
}

TEST_F(SnakesMatchTest, OnlyTheCellAWalkEndsOnSlides) {
    // WalkTo is where the dice alone bring the pawn, End where it rests after the slide. Jump is
    // the LadderJump expected from the slide, 0 for a snake. Positions are indexes, the notes
    // beside the rows use cell numbers: 6 + 3 = 9 is cell 10, whose ladder leads to index 60, cell
    // 61.
    struct Case { int Start; int Dice; int WalkTo; SSlideKind Kind; int End; int Jump; };
    const Case cases[] = {
        {20, 1, 21, SSlideKind::Snake, 1, 0},    // cell 22 -> 2
        {20, 2, 22, SSlideKind::None, 22, 0},    // passes over cell 22
        {6, 3, 9, SSlideKind::Ladder, 60, 6},    // cell 10 -> 61
        {93, 4, 97, SSlideKind::Snake, 62, 0},   // cell 98 -> 63
        {87, 2, 89, SSlideKind::Ladder, 91, 1},  // cell 90 -> 92
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << " dice " << c.Dice);
        SnakesMatch m(MakeSeats(2), {.Level = 0}, random.AsFunction());
        m.SetPawnPosition("u0", c.Start);
        ASSERT_EQ(Turn(m, "u0", c.Dice).Kind, SRollKind::Move);
        const SMoveStep mv = m.Move("u0");
        EXPECT_EQ(mv.To, c.WalkTo);
        EXPECT_EQ(mv.Slide.Kind, c.Kind);
        // Without a slide, Move itself closes the turn. The match then waits for the next turn,
        // and ResolveSlide has nothing to accept.
        if (c.Kind == SSlideKind::None) {
            EXPECT_EQ(m.Phase(), SMatchPhase::AwaitTurn);
            EXPECT_FALSE(m.ResolveSlide("u0").Accepted);
            continue;
        }
        EXPECT_EQ(m.Phase(), SMatchPhase::AwaitSlide);
        EXPECT_FALSE(m.NextTurn().Accepted) << "the slide must be resolved first";
        // A refusal for the wrong seat must leave the slide pending, since u0 resolves it on the
        // next line.
        EXPECT_FALSE(m.ResolveSlide("u1").Accepted);
        const SSlideStep s = m.ResolveSlide("u0");
        EXPECT_TRUE(s.Accepted);
        EXPECT_EQ(s.Position, c.End);
        EXPECT_EQ(s.Slide.LadderJump, c.Jump);
        EXPECT_EQ(m.FindSeat("u0")->Position, c.End);
        EXPECT_EQ(m.NextTurn().Turn.UserId, "u1");
    }
}

TEST_F(SnakesMatchTest, OutOfTurnAndOutOfOrderStepsAreRefused) {
    SnakesMatch m(MakeSeats(2), {}, random.AsFunction());
    EXPECT_EQ(m.Roll("u0").Kind, SRollKind::Refused);  // no turn yet
    // No turn is open yet, so there are no dice to fix, even though 3 is a valid face.
    EXPECT_FALSE(m.SetTurnDice(3));
    m.NextTurn();
    EXPECT_FALSE(m.SetTurnDice(0));
    EXPECT_FALSE(m.SetTurnDice(7));
    EXPECT_EQ(m.Roll("u1").Kind, SRollKind::Refused);
    EXPECT_EQ(m.Roll("nobody").Kind, SRollKind::Refused);
    EXPECT_FALSE(m.Move("u0").Accepted);  // not rolled yet
    // Only a six lets a waiting pawn move, so this is the one number that leads to a pending Move.
    // The faces 0 and 7 refused above left the turn open for it.
    m.SetTurnDice(6);
    EXPECT_EQ(m.Roll("u0").Kind, SRollKind::Move);
    EXPECT_EQ(m.Roll("u0").Kind, SRollKind::Refused);  // one roll per turn
    // Between Roll and Move the match cannot go on to another turn; the move that was rolled has
    // to be made first.
    EXPECT_FALSE(m.NextTurn().Accepted);
    EXPECT_FALSE(m.Move("u1").Accepted);
    EXPECT_TRUE(m.Move("u0").Accepted);
    // The first Move used up the roll, so a repeated call must not walk the pawn a second time.
    EXPECT_FALSE(m.Move("u0").Accepted);
}

TEST_F(SnakesMatchTest, BadSeatsAreDroppedAndTurnsFollowSeatOrder) {
    auto seats = MakeSeats(3);
    seats[0].Pos = 3;  // u0 sits last
    // Repeats the id of u1 and also claims position 2, which u2 holds already.
    seats.push_back(SSeat{"u1", "dup", "1", 2});
    // Positions run from 0 to 3, so a seat at 4 is dropped as well.
    seats.push_back(SSeat{"x", "bad", "1", 4});
    SnakesMatch m(seats, {}, random.AsFunction());
    ASSERT_EQ(m.Seats().size(), 3u);
    // No table size was given, so it comes from the three seats that were kept, not from the five
    // passed in.
    EXPECT_EQ(m.MaxPlayer(), 3);
    // Turns follow Pos and not the order of the list: u1 at 1, u2 at 2, u0 at 3, then round to u1.
    const char* order[] = {"u1", "u2", "u0", "u1"};
    for (const char* u : order) {
        EXPECT_EQ(m.NextTurn().Turn.UserId, u);
        m.SetTurnDice(1);
        m.Roll(u);
    }
}

// Leaving is tried at two moments: by the seat on turn with a six rolled but not moved, and later
// by a seat that is not on turn.
TEST_F(SnakesMatchTest, ALeavingSeatPlaysNoMore) {
    SnakesMatch m(MakeSeats(3), {}, random.AsFunction());
    m.NextTurn();
    m.SetTurnDice(6);
    ASSERT_EQ(m.Roll("u0").Kind, SRollKind::Move);
    EXPECT_TRUE(m.Leave("u0"));
    EXPECT_FALSE(m.Leave("u0"));
    // Leaving drops the pending move, so the six can no longer be played.
    EXPECT_FALSE(m.Move("u0").Accepted);
    EXPECT_EQ(m.NextTurn().Turn.UserId, "u1");  // no extra roll for the six
    m.SetTurnDice(2);
    m.Roll("u1");
    EXPECT_EQ(m.NextTurn().Turn.UserId, "u2");
    // u2 is on turn when u1 goes. That leaves one player, so the next call reports the end instead
    // of a turn.
    EXPECT_TRUE(m.Leave("u1"));
    EXPECT_TRUE(m.NextTurn().GameOver);
    // The vacated seats are no longer at the table: only the player left is listed, last place.
    const auto rows = m.Results();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].UserId, "u2");
    // The last player takes 3, the size the match started with, although only one row is left.
    EXPECT_EQ(rows[0].Rank, 3);
}

TEST_F(SnakesMatchTest, PassTurnMovesOnEvenAfterASix) {
    SnakesMatch m(MakeSeats(2), {}, random.AsFunction());
    m.SetPawnPosition("u0", 5);
    Turn(m, "u0", 6);
    m.Move("u0");
    const STurnStep again = m.NextTurn();
    EXPECT_TRUE(again.SameSeat);
    // u0's extra turn is open but not rolled; PassTurn gives it up and opens the turn of u1 in the
    // same call.
    EXPECT_EQ(m.PassTurn().Turn.UserId, "u1");
}

TEST_F(SnakesMatchTest, DiceAreWeightedByWhetherThePawnIsOut) {
    // Script: low list index 0 (1) three times, then six-rich index 0 (6).
    test::ScriptedRandom r({0, 0, 0, 0, 0, 0, 0, 0});
    SnakesMatch m(MakeSeats(1), {}, r.Fn());
    // A one-seat match is over at once; draw through GetDiceValue directly.
    EXPECT_EQ(m.GetDiceValue("u0"), 1);
    // With the pawn waiting, draws one to three pick from a list of ten faces with a 1 at index 0.
    // The fourth picks from a list of nine with a 6 there, so the same scripted index now gives a
    // six.
    EXPECT_EQ(m.GetDiceValue("u0"), 1);
    EXPECT_EQ(m.GetDiceValue("u0"), 1);
    EXPECT_EQ(m.GetDiceValue("u0"), 6);
    m.SetPawnPosition("u0", 3);
    EXPECT_EQ(m.GetDiceValue("u0"), 1);
    ASSERT_EQ(m.TurnSixCountList().size(), 1u);
    // The fourth draw gave a six, which leaves no run of non-sixes. The fifth still counts as a
    // turn, hence 5 and 0.
    EXPECT_EQ(m.TurnSixCountList()[0].TurnCount, 5);
    EXPECT_EQ(m.TurnSixCountList()[0].LastNon6Turn, 0);  // draws with the pawn out are not counted
    // Each entry is the length of the list drawn from. The 9 marks the one draw from the six-rich
    // list; the fifth draw is back at ten because the pawn is out.
    EXPECT_EQ(r.lastCounts, (std::vector<int>{10, 10, 10, 9, 10}));
    EXPECT_EQ(m.GetDiceValue("stranger"), 1);  // no seat: counted
    // An id without a seat gets its own entry, here the second, and its single 1 counts as one
    // non-six.
    EXPECT_EQ(m.TurnSixCountList()[1].LastNon6Turn, 1);
}

TEST_F(SnakesMatchTest, FairDiceWhenAskedFor) {
    rules::SeededRandom r(9);
    SnakesMatch m(MakeSeats(2), {.WeightedDice = false}, r.AsFunction());
    std::set<int> seen;
    // The seed is fixed, so 200 draws give the same faces on every run and the check cannot fail
    // by chance.
    for (int i = 0; i < 200; ++i) seen.insert(m.GetDiceValue("u0"));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
    // Plain dice keep no record of turns and sixes, so the list stays empty however often they are
    // drawn.
    EXPECT_TRUE(m.TurnSixCountList().empty());
}

// Plays whole games with the step protocol the controllers use and checks
// that every game ends, with ranks 1..n-1 in finishing order and the last seat
// listed with the player count.
TEST(SnakesMatchGames, SeededGamesEndWithRanks) {
    int games = 0;
    for (int level = 0; level < 7; ++level) {
        for (int players = 2; players <= 4; ++players) {
            for (std::uint64_t seed = 1; seed <= 6; ++seed) {
                SCOPED_TRACE(testing::Message() << "level " << level << " players " << players << " seed " << seed);
                // Gives each game its own seed: seed 2, level 3 and 4 players make 2034. Level and
                // players together stay below 1000, so no two games share one.
                rules::SeededRandom r(seed * 1000 + level * 10 + players);
                SnakesMatch m(MakeSeats(players, true), {.Level = level}, r.AsFunction());
                std::vector<std::string> finishOrder;
                int steps = 0;
                // The cap keeps a match that never ends from hanging the test; the IsGameOver
                // check after the loop then fails.
                while (steps++ < 20000) {
                    const STurnStep t = m.NextTurn();
                    ASSERT_TRUE(t.Accepted);
                    if (t.GameOver) break;
                    // The dice are left as NextTurn drew them here, so the range check covers the
                    // real draw.
                    ASSERT_GE(t.Turn.DiceNumber, 1);
                    ASSERT_LE(t.Turn.DiceNumber, 6);
                    const int before = m.FindSeat(t.Turn.UserId)->Position;
                    const SRollStep roll = m.Roll(t.Turn.UserId);
                    ASSERT_NE(roll.Kind, SRollKind::Refused);
                    // Covers both NoMove and a forfeited third six: neither moves the pawn or
                    // leaves a Move to make.
                    if (roll.Kind != SRollKind::Move) {
                        ASSERT_EQ(m.FindSeat(t.Turn.UserId)->Position, before);
                        continue;
                    }
                    const SMoveStep mv = m.Move(t.Turn.UserId);
                    ASSERT_TRUE(mv.Accepted);
                    // A pawn coming on lands on 0 and does not walk the six as well; from 93 a six
                    // gives 99.
                    ASSERT_EQ(mv.To, before == -1 ? 0 : before + t.Turn.DiceNumber);
                    ASSERT_LE(mv.To, 99);
                    if (mv.Finished) finishOrder.push_back(t.Turn.UserId);
                    if (mv.Slide.Kind != SSlideKind::None) {
                        const SSlideStep s = m.ResolveSlide(t.Turn.UserId);
                        ASSERT_TRUE(s.Accepted);
                        // Only a snake may lower the position, so a slide that is not a snake has
                        // to end at or above the walk's end.
                        ASSERT_EQ(s.Slide.Kind == SSlideKind::Snake, s.Position < mv.To);
                        // Never chained: the destination is where the pawn stays.
                        ASSERT_EQ(m.FindSeat(t.Turn.UserId)->Position, s.Position);
                    }
                }
                ASSERT_TRUE(m.IsGameOver());
                // Play stops as soon as one seat is left, so that seat never finishes and is
                // missing from the order.
                ASSERT_EQ(static_cast<int>(finishOrder.size()), players - 1);
                const auto rows = m.Results();
                for (int i = 0; i < players - 1; ++i) {
                    EXPECT_EQ(rows[i].UserId, finishOrder[i]);
                    EXPECT_EQ(rows[i].Rank, i + 1);
                }
                EXPECT_EQ(rows.back().Rank, players);
                EXPECT_EQ(m.GameWinRank(), players - 1);
                ++games;
            }
        }
    }
    EXPECT_EQ(games, 7 * 3 * 6);
}

TEST(SnakesMatchGames, TheSameSeedReplaysTheSameGame) {
    auto play = [](std::uint64_t seed) {
        rules::SeededRandom r(seed);
        SnakesMatch m(MakeSeats(4, true), {.Level = 2}, r.AsFunction());
        std::vector<int> trace;
        for (int i = 0; i < 5000; ++i) {
            const STurnStep t = m.NextTurn();
            if (t.GameOver) break;
            // Packs seat and dice into one number: seat 2 rolling a 5 gives 25. Dice stay below
            // 10, so different turns cannot give the same number.
            trace.push_back(t.Turn.Pos * 10 + t.Turn.DiceNumber);
            // The order of the two conditions matters: Move runs only after a roll that allows it,
            // and the slide is resolved only when Move reports one. A slide left open would make
            // the next NextTurn refuse.
            if (m.Roll(t.Turn.UserId).Kind == SRollKind::Move && m.Move(t.Turn.UserId).Slide.Kind != SSlideKind::None)
                m.ResolveSlide(t.Turn.UserId);
        }
        return trace;
    };
    EXPECT_EQ(play(77), play(77));
    // Without this, a match that ignored its random source would pass the check above.
    EXPECT_NE(play(77), play(78));
}

TEST_F(SnakesMatchTest, ATurnNamedByTheServerKeepsTheSixesOnlyForTheSameSeat) {
    std::vector<SSeat> seats = MakeSeats(3);
    // u2 joins as already finished with rank 1, as when a game is taken up midway; it must not be
    // given a turn.
    seats[2].State = SPlayerState::WIN;
    seats[2].Rank = 1;
    SnakesMatch m(seats, {}, random.AsFunction());
    // u0 enters with a six; the server gives u0 the extra turn: the six is counted on.
    ASSERT_TRUE(m.BeginTurnAt("u0", 6).Accepted);
    ASSERT_EQ(m.Roll("u0").Kind, SRollKind::Move);
    ASSERT_TRUE(m.Move("u0").Accepted);
    const STurnStep again = m.BeginTurnAt("u0", 6);
    ASSERT_TRUE(again.Accepted);
    // The six before was rolled and moved, so this turn continues the row and the next six makes
    // the count 2.
    EXPECT_TRUE(again.SameSeat);
    ASSERT_EQ(m.Roll("u0").Kind, SRollKind::Move);
    EXPECT_EQ(m.Player6Count(), 2);
    ASSERT_TRUE(m.Move("u0").Accepted);
    // Another seat, or the same seat after a turn cut short, starts afresh.
    const STurnStep other = m.BeginTurnAt("u1", 4);
    ASSERT_TRUE(other.Accepted);
    EXPECT_FALSE(other.SameSeat);
    EXPECT_EQ(m.Player6Count(), 0);
    ASSERT_TRUE(m.BeginTurnAt("u1", 6).Accepted) << "the turn before was never rolled";
    // u1's turn with a 4 was still waiting for its roll; the new turn replaces it, dice included.
    EXPECT_EQ(m.CurrentTurn()->DiceNumber, 6);
    // A number not told yet is fixed before the roll.
    ASSERT_TRUE(m.BeginTurnAt("u1", 0).Accepted);
    // Dice 0 opens the turn without a number, which SetTurnDice then supplies. A 2 cannot bring
    // u1's waiting pawn on, hence NoMove.
    ASSERT_TRUE(m.SetTurnDice(2));
    EXPECT_EQ(m.Roll("u1").Kind, SRollKind::NoMove);
    ASSERT_TRUE(m.BeginTurnAt("u1", 6).Accepted);
    // Refused, changing nothing: a finished seat, an unknown user, a number that is no face.
    for (const auto& [user, dice] : std::vector<std::pair<std::string, int>>{{"u2", 3}, {"nobody", 3}, {"u0", -1}, {"u0", 7}}) {
        EXPECT_FALSE(m.BeginTurnAt(user, dice).Accepted) << user << " " << dice;
        EXPECT_EQ(m.CurrentTurn()->UserId, "u1");
        // The turn of u1 opened just before the loop must survive all four refusals, still waiting
        // for its roll.
        EXPECT_EQ(m.Phase(), SMatchPhase::AwaitRoll);
    }
}

}  // namespace
}  // namespace pellino::snakes
