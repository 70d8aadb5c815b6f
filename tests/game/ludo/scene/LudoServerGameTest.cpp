// A whole online Ludo game against the real pellino-server over loopback: this process runs the
// client (headless, through its own screens and event layer) on one seat of a two-seat "1 Goti"
// table; the other seat is a scripted hub connection of the test. The client's player taps the dice
// and an offered pawn on each of its turns, as a person would; every move the server reports must be
// one the screen's mirror agrees with, and the game ends with the server's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PreferenceManager.h"
#include "engine/widgets/Toggle.h"
#include "game/ludo/LGameController.h"
#include "game/ludo/LudoRoomSource.h"
#include "game/table/DiceController.h"
#include "game/table/GameObserver.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "lobby/online/OnlineSetupFixture.h"
#include "support/ScriptedHubSeat.h"

namespace pellino::testing {
namespace {

using nlohmann::json;

// The other seat's play: it rolls on each of its turns and, offered a choice, names its pawns in
// order (the server takes the first that may move and refuses the rest). It answers once the
// client's screen has shown the last move, as a person waits for the walk.
struct ScriptedPlayer {
    ScriptedHubSeat seat;
    std::vector<std::pair<int, json>> pending;

    explicit ScriptedPlayer(const std::string& url) : seat(url) {
        seat.OnTableEvent = [this](const std::string& method, const json& data) {
            if (!data.is_object() || data.value("UserId", "") != seat.userId) return;
            const std::string dice = std::to_string(data.value("DiceNumber", 0));
            if (method == "7" && data.value("SetTimer", false)) pending.push_back({8, {{"DiceNumber", dice}}});
            if (method == "14")
                for (int pawn = 0; pawn < 4; ++pawn) pending.push_back({9, {{"Index", std::to_string(pawn)}, {"DiceNumber", dice}}});
        };
    }
    void Play(bool idle) {
        if (!idle) return;
        for (auto& [code, data] : pending) seat.Raise(code, data);
        pending.clear();
    }
};

// The walks and ranks the client's screen was given.
struct Shown : table::GameObserver {
    int moves = 0, captures = 0, ranks = 0;
    void OnMove(int, int, int, int) override { ++moves; }
    void OnCapture(int, int, int, int) override { ++captures; }
    void OnRank(int, int) override { ++ranks; }
};

TEST(LudoServerGame, AClientPlaysAOneGotiTableToTheServersResult) {
    OnlineSetupServer server;
    ASSERT_TRUE(server.Start());
    OnlineClient client(server, "LudoPlayer");
    ASSERT_TRUE(client.ready);
    ClientDriver& d = client.d();
    const std::string me = client.profile->UserId.value_or("");

    // The player picks Ludo online for fun chips, the "1 Goti" mode and a bet of the two-seat pool.
    ASSERT_TRUE(OpenFromLobby(d, app::Game::LUDO, "BtnPlayOnlineGame", app::PlayType::FUN));
    auto* setup = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(TapFree(d, "ToggleOneGoti"));
    const std::int64_t bet = PoolAmounts().at("FUN_LUDO_ONLINE_QUICK_2");
    ASSERT_TRUE(ShowsBets(d, setup->Items(), {bet}, "the two-seat 1 Goti bets"));
    ASSERT_TRUE(TapFree(d, "ItemBet_" + std::to_string(bet)));
    ludo::LGameController* game = nullptr;
    ASSERT_TRUE(d.AdvanceUntil(
        [&] {
            game = ludo::LGameController::Instance();
            return d.SceneName() == "_Game" && game && game->GetMePlayer();
        },
        20, "the table with the player seated"));

    Shown shown;
    game->SetObserver(&shown);
    ScriptedPlayer player(server.server.HubUrl());
    ScriptedHubSeat& other = player.seat;
    ASSERT_TRUE(other.SignIn("ludo-scripted-device"));
    ASSERT_TRUE(other.Join(*app::PreferenceManager::GetTableInfo(), "LudoPlugin"));
    auto pump = [&](const std::function<bool()>& done) {
        return [&player, done] {
            player.seat.Pump();
            ludo::LGameController* shown = ludo::LGameController::Instance();
            player.Play(!shown || !shown->IsWalking());
            return done();
        };
    };

    // Each of the player's turns: the dice is tapped, then an offered pawn; the rest is the server's.
    int myRolls = 0, myPicks = 0, missedTaps = 0;
    bool over = false;
    for (int step = 0; step < 600 && !over; ++step) {
        table::LPlayerController* mine = nullptr;
        table::Pawn* offered = nullptr;
        ASSERT_TRUE(d.AdvanceUntil(pump([&] {
                                       over = game->IsGameOver();
                                       mine = game->GetMePlayer();
                                       offered = nullptr;
                                       if (mine)
                                           for (table::Pawn* p : mine->Pawns)
                                               if (p->IsEnable() && !offered) offered = p;
                                       return over || offered ||
                                              (mine && mine->diceController && mine->diceController->Interactable());
                                   }),
                                   120, "the player's turn, a pawn to pick or the result"));
        if (over) break;
        if (offered) {
            d.TapAt(d.CenterOf(*offered));
            if (!offered->IsEnable()) ++myPicks;  // taken (a tap beside it leaves the offer standing)
            else ++missedTaps;
        } else {
            d.TapAt(d.CenterOf(*mine->diceController));
            ++myRolls;
        }
        ASSERT_EQ(game->RoomSource()->ResyncRequests(), 0) << "after step " << step;
    }
    ASSERT_TRUE(over) << "the game ended";
    ASSERT_TRUE(d.AdvanceUntil(pump([&] { return other.Count("13") > 0 && !game->IsWalking(); }), 10,
                               "the scripted seat's result and the last walk"));
    ASSERT_EQ(ludo::LGameController::Instance(), game) << "the result is still on the game screen";
    const json rows = (*other.Last("13"))["Data"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(myRolls, 0);
    // Every move of the player's seat was a pawn the player picked on the screen.
    const auto myMoves = std::count_if(other.events.begin(), other.events.end(), [&](const json& e) {
        return e.value("Method", "") == "109" && e["Data"].value("UserId", "") == me;
    });
    EXPECT_EQ(myPicks, myMoves);
    EXPECT_EQ(game->RoomSource()->ResyncRequests(), 0) << "the mirror agreed with every move of the server";
    // Every move the server made was walked, and the finish came from the same rules: the winner
    // has exactly one pawn in the win box and shows rank 1.
    EXPECT_EQ(shown.moves, other.Count("109"));
    EXPECT_EQ(shown.ranks, 1);
    const std::string winner = rows[0]["UserId"];
    EXPECT_EQ(rows[0]["Rank"], 1);
    EXPECT_TRUE(winner == me || winner == other.userId);
    table::LPlayerController* seat = game->GetPlayer(winner, -1);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->Rank(), 1);
    EXPECT_EQ(std::count_if(seat->Pawns.begin(), seat->Pawns.end(), [](const table::Pawn* p) { return p->IsWin(); }), 1);
    // The board shown is the mirror's, pawn by pawn.
    for (const auto& ruled : game->Match()->Seats()) {
        table::LPlayerController* s = game->GetPlayer("", ruled.Position);
        ASSERT_NE(s, nullptr);
        for (std::size_t i = 0; i < ruled.Pawns.size(); ++i)
            EXPECT_EQ(s->Pawns[i]->Position(), ruled.Pawns[i].Position) << "seat " << ruled.Position << " pawn " << i;
    }
    RecordProperty("moves", shown.moves);
    RecordProperty("captures", shown.captures);
    RecordProperty("myRolls", myRolls);
    RecordProperty("missedTaps", missedTaps);
    game->SetObserver(nullptr);
}

}  // namespace
}  // namespace pellino::testing
