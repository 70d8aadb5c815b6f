// The board side of the scene: levels applied onto the 100 cells, pawns
// sharing a cell, the start area, which slot each seat's pawn waits in, and
// the name plates.
#include <gtest/gtest.h>

#include <set>

#include "SnakesSceneFixture.h"
#include "engine/widgets/LinearLayoutGroup.h"
#include "engine/widgets/Text.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "game/snakes/SCell.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SHomePanel.h"
#include "game/snakes/SLevelController.h"
#include "game/snakes/SPinPositionPanel.h"
#include "game/snakes/rules/SLevelTable.h"

namespace pellino::snakes::testing {
namespace {

// Builds only the table record; passing it to SetTableStructure is what puts the level on the
// board.
app::TableInfoModel Table(int level, int maxPlayer = 4) {
    app::TableInfoModel t;
    t.game = app::Game::SNAKE_AND_LADDERS;
    t.gameType = app::GameType::COMPUTER;
    t.Level = level;
    t.MaxPlayer = maxPlayer;
    return t;
}

TEST(SnakesBoardSceneTest, EveryLevelMarksItsSnakesAndLaddersAndOnlyThose) {
    SnakesScene s;
    auto& g = *s.game;
    ASSERT_EQ(g.Path.size(), 100u);
    // The tests look cells up by their place in Path, so Id and index must agree for all 100.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(g.Path[static_cast<std::size_t>(i)]->Id(), i);
    EXPECT_EQ(g.Path[99]->Type(), SCellType::WinBox);
    // Level 3 after level 6 (and so on): nothing of the previous level stays.
    for (int level : {6, 3, 0, 1, 2, 4, 5, 6}) {
        // The levels are applied one after another to the same cells, so a mark that is not
        // cleared shows up in the next round.
        g.SetTableStructure(Table(level));
        const SLevel& info = *SLevelTable::GetLevelInfo(level);
        std::set<int> heads, feet;
        // The level table numbers cells from 1 and Path from 0: a snake from cell 22 belongs to
        // index 21.
        for (const auto& sn : info.Snakes) heads.insert(sn.From - 1);
        for (const auto& l : info.Ladders) feet.insert(l.From - 1);
        int snakes = 0, ladders = 0;
        for (SCell* c : g.Path) {
            EXPECT_EQ(c->IsSnake(), heads.count(c->Id()) == 1) << "level " << level << " cell " << c->Id() + 1;
            EXPECT_EQ(c->IsLadder(), feet.count(c->Id()) == 1) << "level " << level << " cell " << c->Id() + 1;
            EXPECT_FALSE(c->IsSnake() && c->IsLadder());
            if (c->IsSnake()) {
                ++snakes;
                // A path needs at least a start and an end. The two checks below tie its ends to
                // this cell and to the tail's cell, each within 2 units.
                ASSERT_GE(c->SnakePath().size(), 2u);
                // The slide ends on the tail's cell.
                const SCell& tail = *g.Path[static_cast<std::size_t>(c->ToPos())];
                EXPECT_LT((c->SnakePath().back() - tail.WorldPosition()).Length(), 2.0f);
                EXPECT_LT((c->SnakePath().front() - c->WorldPosition()).Length(), 2.0f);
            } else if (c->IsLadder()) {
                ++ladders;
                EXPECT_GT(c->LadderJump(), 0);
                EXPECT_GT(c->ToPos(), c->Id());
            } else {
                // A plain cell must be back at its defaults, -1 for both ends, no jump and no
                // path, or a pawn could still slide along a mark of the level before.
                EXPECT_EQ(c->FromPos(), -1);
                EXPECT_EQ(c->ToPos(), -1);
                EXPECT_EQ(c->LadderJump(), 0);
                EXPECT_TRUE(c->SnakePath().empty());
            }
            // Ids start at 0 while the printed numbers start at 1, so the even id 0 is cell 1 and
            // takes the odd color.
            EXPECT_EQ(c->CellColor(), c->Id() % 2 == 0 ? g.CellOddColor : g.CellEvenColor);
        }
        // The sets above would merge two entries that start on one cell; comparing with the size
        // of the list brings that out.
        EXPECT_EQ(snakes, static_cast<int>(info.Snakes.size()));
        EXPECT_EQ(ladders, static_cast<int>(info.Ladders.size()));
        // Compares addresses: the controller points at the table's own record, not at a copy.
        EXPECT_EQ(g.LevelInfo, &info);
        ASSERT_NE(g.sLevelController->ImgLevel, nullptr);
        EXPECT_TRUE(g.sLevelController->ImgLevel->ActiveSelf());
        EXPECT_TRUE(g.sLevelController->ImgLevel->GetSprite() != nullptr) << SLevelController::LevelSprite(level);
    }
    // If both colors were equal, the check on each cell would prove nothing.
    EXPECT_NE(g.CellOddColor, g.CellEvenColor);
}

TEST(SnakesBoardSceneTest, UnknownLevelPlaysTheFirstBoardInsteadOfAnEmptyOne) {
    SnakesScene s;
    s.game->SetTableStructure(Table(9));
    // Level 9 does not exist, so the stored table record is corrected to 0 as well and not just
    // the cells drawn.
    EXPECT_EQ(s.game->tableInfo.Level, 0);
    EXPECT_TRUE(s.game->Path[21]->IsSnake());  // level 0: 22 > 2
}

TEST(SnakesBoardSceneTest, PawnsSharingACellFanOutAndShrink) {
    SnakesScene s;
    auto& g = *s.game;
    SCell& cell = *g.Path[9];  // cell 10: right edge of the bottom row, x > 0
    const float x = cell.Position().x;
    ASSERT_GT(x, 0.0f);
    std::vector<table::Pawn*> pawns;
    const char* users[] = {"u1", "u2", "u3"};
    for (int i = 0; i < 3; ++i) {
        table::Pawn* p = g.Players[static_cast<std::size_t>(i)]->Pawns.front();
        p->SetActive(true);
        p->SetUserId(users[i]);
        // The qualified call picks the Node version of SetPosition, whatever Pawn declares under
        // that name; the checks below read the position in the same way.
        p->engine::Node::SetPosition(cell.Position());
        pawns.push_back(p);
    }
    cell.AddPinToTile(*pawns[0]);
    cell.AddPinToTile(*pawns[1]);
    // Scene time has to run before the pawns are measured, so that the fan-out and shrinking are
    // done.
    s.h.Advance(0.2);
    // Two pawns stand at equal distances either side of the centre, the first to the right. Each
    // is drawn at 0.75, three at 0.5, and a pawn alone at full size.
    EXPECT_NEAR(pawns[0]->engine::Node::Position().x, x + 0.0717f, 1e-4);
    EXPECT_NEAR(pawns[1]->engine::Node::Position().x, x - 0.0717f, 1e-4);
    EXPECT_NEAR(pawns[0]->engine::Node::Position().y, cell.Position().y, 1e-5);  // only x moves
    EXPECT_FLOAT_EQ(pawns[0]->Scale().x, 0.75f);
    EXPECT_FLOAT_EQ(pawns[1]->RestScale(), 0.75f);
    cell.AddPinToTile(*pawns[0]);  // already there: not twice
    EXPECT_EQ(cell.PawnCount(), 2);
    cell.AddPinToTile(*pawns[2]);
    s.h.Advance(0.2);
    for (auto* p : pawns) EXPECT_FLOAT_EQ(p->Scale().x, 0.5f);
    // Ordered by owner, then by arrival.
    EXPECT_EQ(cell.PawnList[0]->UserId(), "u1");
    EXPECT_EQ(cell.PawnList[2]->UserId(), "u3");
    // With both others gone, the last pawn must grow back to 1 and return to the centre, not keep
    // its place in the fan.
    cell.RemovePinToTile(pawns[1]);
    cell.RemovePinToTile(pawns[2]);
    s.h.Advance(0.2);
    EXPECT_FLOAT_EQ(pawns[0]->Scale().x, 1.0f);
    EXPECT_NEAR(pawns[0]->engine::Node::Position().x, x, 1e-5);
}

TEST(SnakesBoardSceneTest, StartAreaShowsOneSlotPerPlayerAndFreezesItsLayout) {
    struct Case {
        int players;
        float spacing;
    };
    // The spacing is negative, so neighbouring slots overlap; the step from one slot to the next
    // is SlotWidth plus this value.
    for (const Case c : {Case{2, -250.0f}, Case{3, -188.0f}, Case{4, -86.6f}}) {
        SnakesScene s;
        SPinPositionPanel& area = *s.game->defaultPinPosition;
        area.SetActive(true);
        area.SetMaxPlayer(c.players);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(area.GetPosition(i)->ActiveSelf(), i < c.players);
        EXPECT_FLOAT_EQ(area.LayoutGroup->Spacing(), c.spacing);
        EXPECT_FALSE(area.IsLayoutFrozen());
        // The layout must still be live at 0.05 and frozen by 0.11, which gives the group time to
        // place the slots before they are fixed.
        s.h.Advance(0.05);
        EXPECT_FALSE(area.IsLayoutFrozen());
        s.h.Advance(0.06);
        EXPECT_TRUE(area.IsLayoutFrozen());
        // The slots keep the spacing the group gave them.
        const float step = area.GetPosition(1)->Position().x - area.GetPosition(0)->Position().x;
        EXPECT_NEAR(step, SPinPositionPanel::SlotWidth + c.spacing, 0.01f) << c.players;
        // There are four slots, 0 to 3, and an index beyond them gives null rather than the last
        // slot.
        EXPECT_EQ(area.GetPosition(4), nullptr);
    }
}

TEST(SnakesBoardSceneTest, LocalUserPawnWaitsInTheFirstSlotWhateverTheSeat) {
    SnakesScene s;
    s.Store(app::GameType::COMPUTER, {{"c0", 0}, {"c1", 1}, {"me", 2, false, "Me"}, {"c3", 3}}, 4, 0, "me");
    s.Start(1);
    s.h.Advance(1.0);
    const auto& map = s.game->PinHomePositions;
    // Slots are counted round the table from the local seat: seat 2 gets 0, seat 3 gets 1, then it
    // wraps to seat 0 with 2 and seat 1 with 3. By the formula, seat 1 is (1 - 2 + 4) % 4 = 3.
    EXPECT_EQ(map.at(2), 0);
    EXPECT_EQ(map.at(3), 1);
    EXPECT_EQ(map.at(0), 2);
    EXPECT_EQ(map.at(1), 3);
    EXPECT_TRUE(s.game->defaultPinPosition->IsActive());
    const auto slot0 = s.game->defaultPinPosition->GetPosition(0)->WorldPosition();
    // The map alone is not enough; the pawn itself must stand on the first slot, within half a
    // unit.
    EXPECT_LT((s.PawnOf("me")->WorldPosition() - slot0).Length(), 0.5f);
}

TEST(SnakesBoardSceneTest, TwoPlayersUseTheTwoVisibleSlots) {
    SnakesScene s;
    s.Store(app::GameType::COMPUTER, {{"c0", 0}, {"c2", 2}}, 2);
    s.Start(1);
    s.h.Advance(1.0);
    EXPECT_EQ(s.game->GetPinHomeIndex(0), 0);
    // Seat 2 takes slot 1. Using the seat number as the slot would put this pawn in slot 2, which
    // is hidden with two players.
    EXPECT_EQ(s.game->GetPinHomeIndex(2), 1);
    for (const char* u : {"c0", "c2"}) {
        const int slot = s.game->GetPinHomeIndex(s.Seat(u)->Position());
        EXPECT_TRUE(s.game->defaultPinPosition->GetPosition(slot)->ActiveSelf()) << u;
    }
}

TEST(SnakesBoardSceneTest, NamePlatesReadUpsideDownAcrossTheDeviceOnlyInLocalGames) {
    for (auto type : {app::GameType::LOCAL, app::GameType::COMPUTER}) {
        SnakesScene s;
        s.Store(type, {{"a", 0, false, "Anu"}, {"b", 1, false, "Ben"}, {"c", 2, false, "Cy"}, {"d", 3, false, "Di"}},
                4);
        s.Start(1);
        s.h.Advance(1.0);
        for (int i = 0; i < 4; ++i) {
            // Only panels 1 and 2 are turned, and only when the players share one device; against
            // the computer all four stay upright.
            const float want = (type == app::GameType::LOCAL && (i == 1 || i == 2)) ? 180.0f : 0.0f;
            EXPECT_FLOAT_EQ(s.game->GetHomePanel(i)->TxtName->Rotation(), want) << i;
            EXPECT_TRUE(s.game->GetHomePanel(i)->IsNamePlateShown());
        }
    }
}

TEST(SnakesBoardSceneTest, LongNamesAreShortenedOnThePlatesAndBadSeatsSkipped) {
    SnakesScene s;
    s.Store(app::GameType::COMPUTER,
            {{"a", 0, true, "  Alexandra Petrova  "}, {"b", 1, true, "Abcdefghij"}, {"x", 4, true, "Nobody"}}, 2);
    s.Start(1);
    s.h.Advance(1.0);
    // The outer spaces go first, then ten characters are kept: "Alexandra" and the space after it,
    // followed by the dots. A name of exactly ten characters, as on the next panel, stays whole.
    EXPECT_EQ(s.game->GetHomePanel(0)->PlayerName(), "Alexandra ...");
    EXPECT_EQ(s.game->GetHomePanel(1)->PlayerName(), "Abcdefghij");
    // The entry at seat 4 lies outside 0 to 3, so it makes no player and shows no plate.
    EXPECT_EQ(s.game->GetPlayers().size(), 2u);
    EXPECT_FALSE(s.game->GetHomePanel(2)->IsNamePlateShown());
}

TEST(SnakesBoardSceneTest, LevelPictureHiddenUntilALevelIsApplied) {
    SnakesScene s;
    // An online table stored without players leaves no level applied at the start, so there is no
    // picture to show yet.
    s.Store(app::GameType::ONLINE, {}, 4);
    s.Start(1);
    EXPECT_FALSE(s.game->sLevelController->ImgLevel->ActiveSelf());
    EXPECT_EQ(s.game->tableInfo.Plugin.value_or(""), "SnakeAndLadderPlugin");
    s.game->SetTableStructure(Table(2));
    EXPECT_TRUE(s.game->sLevelController->ImgLevel->ActiveSelf());
}

}  // namespace
}  // namespace pellino::snakes::testing
