// A whole online Snakes and Ladders game against the real pellino-server over loopback: this
// process runs the client (headless, through its own screens and event layer) on one seat; the
// other seat is a scripted hub connection of the test that rolls whenever the server gives it the
// turn. The client's player taps the dice on each of its turns; the board it shows must be the
// server's at every move, and the game ends with the server's result.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SnakesRoomSource.h"
#include "game/table/GameObserver.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "lobby/online/OnlineSetupFixture.h"
#include "net/wire/PayloadCipher.h"
#include "platform/http/NetworkService.h"
#include "platform/signalr/HubConnection.h"
#include "support/ScriptedHubSeat.h"

namespace pellino::testing {
namespace {

using nlohmann::json;

// The walks and slides the client's screen was given.
struct Shown : table::GameObserver {
    int moves = 0, slides = 0, ranks = 0;
    void OnMove(int, int, int, int) override { ++moves; }
    void OnSlide(int, int, int, const std::string&) override { ++slides; }
    void OnRank(int, int) override { ++ranks; }
};

TEST(SnakesServerGame, AClientPlaysATwoSeatTableToTheServersResult) {
    OnlineSetupServer server;
    ASSERT_TRUE(server.Start());
    OnlineClient client(server, "SnakesPlayer");
    ASSERT_TRUE(client.ready);
    ClientDriver& d = client.d();
    const std::string me = client.profile->UserId.value_or("");

    // The player picks Snakes and Ladders online for fun chips and a bet of the two-seat pool.
    ASSERT_TRUE(OpenFromLobby(d, app::Game::SNAKE_AND_LADDERS, "BtnPlayOnlineGame", app::PlayType::FUN));
    auto* setup = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
    ASSERT_NE(setup, nullptr);
    const std::int64_t bet = PoolAmounts().at("FUN_SNAKE_AND_LADDERS_ONLINE_CLASSIC_2");
    ASSERT_TRUE(ShowsBets(d, setup->Items(), {bet}, "the two-seat bets"));
    ASSERT_TRUE(TapFree(d, "ItemBet_" + std::to_string(bet)));
    snakes::SGameController* game = nullptr;
    ASSERT_TRUE(d.AdvanceUntil(
        [&] {
            game = snakes::SGameController::Instance();
            return d.SceneName() == "_Game" && game && game->GetMePlayer();
        },
        20, "the table with the player seated"));

    Shown shown;
    game->SetObserver(&shown);
    // The other seat rolls on each of its turns and confirms at once when the table asks.
    ScriptedHubSeat other(server.server.HubUrl());
    other.OnTableEvent = [&other](const std::string& method, const json& data) {
        if (method == "7" && data.value("UserId", "") == other.userId && data.value("SetTimer", false))
            other.Raise(8, {{"DiceNumber", std::to_string(data.value("DiceNumber", 0))}});
        if (method == "19")
            for (const auto& r : data)
                if (r.value("UserId", "") == other.userId && !r.value("IsReady", false)) other.Raise(20, {{"IsReady", "True"}});
    };
    ASSERT_TRUE(other.SignIn("snakes-scripted-device"));
    ASSERT_TRUE(other.Join(*app::PreferenceManager::GetTableInfo(), "SnakeAndLadderPlugin"));
    auto pump = [&](const std::function<bool()>& done) {
        return [&other, done] {
            other.Pump();
            return done();
        };
    };

    // Each turn of the player: the dice is tapped as a person taps it; the rest is the server's.
    int myRolls = 0;
    bool over = false;
    for (int turn = 0; turn < 400 && !over; ++turn) {
        table::LPlayerController* mine = nullptr;
        bool askedReady = false;
        ASSERT_TRUE(d.AdvanceUntil(pump([&] {
                                       over = game->IsGameOver();
                                       mine = game->GetMePlayer();
                                       askedReady = game->IsReadyButtonShown() && !game->IsReady();
                                       return over || askedReady ||
                                              (mine && mine->diceController && mine->diceController->Interactable());
                                   }),
                                   120, "the player's turn or the result"));
        if (over) break;
        if (askedReady) {
            // The player confirms being ready, and waits for the server to take it.
            d.TapAt(d.CenterOf(*game->BtnReady));
            ASSERT_TRUE(d.AdvanceUntil(pump([&] { return game->IsReady() || !game->IsReadyButtonShown(); }), 10,
                                       "the ready answer"));
            continue;
        }
        d.TapAt(d.CenterOf(*mine->diceController));
        ++myRolls;
        // The board shown agrees with the server's after every walk (the mirror asked for nothing).
        ASSERT_EQ(game->RoomSource()->ResyncRequests(), 0) << "after roll " << myRolls;
    }
    ASSERT_TRUE(over) << "the game ended";
    ASSERT_TRUE(d.AdvanceUntil(pump([&] { return other.Count("13") > 0; }), 10, "the scripted seat's result"));
    const json rows = (*other.Last("13"))["Data"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(myRolls, 0);
    EXPECT_EQ(game->RoomSource()->ResyncRequests(), 0);
    // Whoever won, the client shows the same finish: the winner's pawn on cell 100 and rank 1.
    const std::string winner = rows[0]["UserId"];
    EXPECT_EQ(rows[0]["Rank"], 1);
    table::LPlayerController* seat = game->GetPlayer(winner, -1);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->Pawns.front()->Position(), snakes::SGameController::TotalPosition);
    EXPECT_EQ(seat->Rank(), 1);
    EXPECT_TRUE(winner == me || winner == other.userId);
    // Every walk the server made was shown, and the finish came from the same rules.
    RecordProperty("moves", shown.moves);
    RecordProperty("slides", shown.slides);
    RecordProperty("myRolls", myRolls);
    EXPECT_EQ(shown.moves, other.Count("109"));
    EXPECT_EQ(shown.ranks, 1);
    game->SetObserver(nullptr);
}

}  // namespace
}  // namespace pellino::testing
