// The online set-up's bet list as the screen shows a reply: items in the reply's order with the
// waiting count and its colour, the amount stepper walking the amounts in ascending order; and
// the names a chosen bet gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "app/PreferenceManager.h"
#include "lobby/online/ItemBet.h"
#include "lobby/online/JoinPrivateTableDialogController.h"
#include "lobby/online/OnlineGameSettingsController.h"
#include "lobby/online/OnlineTableSetup.h"
#include "lobby/scene/LobbyFixture.h"
#include "support/ClientDriver.h"

namespace pellino::testing {
namespace {

// One entry of the bet list. The id is the amount written as text, so different amounts give
// different ids. The waiting count is text as well, which lets a test pass something that is not a
// number.
net::OnlineGameBetResModel Bet(std::int64_t amount, const char* waiting) {
    net::OnlineGameBetResModel b;
    b.BetId = std::to_string(amount);
    b.BetAmt = amount;
    b.OnlinePlayer = waiting;
    return b;
}

// Hands bet lists straight to the screen's reply handler. The amounts come as 50, 10, 20, which is
// neither ascending nor descending, so the order of the items and the order of the stepper cannot
// be mistaken for each other.
TEST(OnlineSetupBetList, ItemsKeepTheReplyOrderWhileTheStepperWalksTheAmountsInOrder) {
    ClientDriver::Options o;
    o.firstScene = "_Lobby";
    o.networkReachable = false;
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    auto* screen = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
    // The lobby scene may not hold the set-up screen yet. In that case it is made from its
    // resource under the scene root, and the rest of the test treats both cases alike.
    if (!screen) screen = d.Scenes().InstantiateAs<lobby::OnlineGameSettingsController>("Lobby/OnlineGameSettings", *d.Scenes().SceneRoot());
    ASSERT_NE(screen, nullptr);
    screen->InitDialog(app::Game::LUDO, app::PlayType::FUN);
    d.Frame();
    // The three waiting counts cover nobody waiting, a real count, and text that is no number.
    screen->OnResponseGetOnlineGameBetlist({Bet(50, "0"), Bet(10, "3"), Bet(20, "two")});
    d.Frame();

    std::vector<std::int64_t> order;
    for (auto* item : screen->Items()) order.push_back(item->Data().BetAmt);
    EXPECT_EQ(order, (std::vector<std::int64_t>{50, 10, 20}));
    struct Shown {
        const char* item;
        const char* waiting;
        bool active;
    };
    // A count above zero gets the active colour. Zero is shown as it is, and the unreadable "two"
    // becomes a dash; both keep the normal colour.
    for (const Shown& s : {Shown{"ItemBet_50", "(0)", false}, Shown{"ItemBet_10", "(3)", true}, Shown{"ItemBet_20", "(-)", false}}) {
        SCOPED_TRACE(s.item);
        auto* item = d.FindAs<lobby::ItemBet>(s.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(d.Text(std::string(s.item) + "/TxtOnlinePlayers"), s.waiting);
        EXPECT_EQ(item->GetColor(), s.active ? item->ActiveColor : item->NormalColor);
        // If the two colours were equal, the check above would pass whichever one the item used.
        EXPECT_NE(item->ActiveColor, item->NormalColor);
    }

    auto* plus = d.FindAs<engine::Button>("OnlineGameSettings/StepperBar/BtnPlus");
    auto* minus = d.FindAs<engine::Button>("OnlineGameSettings/StepperBar/BtnMinus");
    ASSERT_TRUE(plus && minus);
    auto amount = [&] { return d.Text("OnlineGameSettings/StepperBar/TxtBetAmt").value_or(""); };
    // The stepper starts at the smallest amount, although the reply's first entry is 50.
    EXPECT_EQ(amount(), "10");
    // Before the first amount: the previous button gives up.
    ASSERT_TRUE(d.Tap("OnlineGameSettings/StepperBar/BtnMinus"));
    EXPECT_EQ(amount(), "10");
    EXPECT_FALSE(minus->Interactable());
    // 10, 20, 50, then the next button gives up at the last one.
    std::vector<std::string> walked{amount()};
    // Three taps for two possible steps: with the starting amount, walked gets four entries, and
    // the last tap leaves 50 in place.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(d.Tap("OnlineGameSettings/StepperBar/BtnPlus"));
        walked.push_back(amount());
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"10", "20", "50", "50"}));
    EXPECT_FALSE(plus->Interactable());
    EXPECT_TRUE(minus->Interactable());
    ASSERT_TRUE(d.Tap("OnlineGameSettings/StepperBar/BtnMinus"));
    EXPECT_EQ(amount(), "20");
    // Stepping back from 50 to 20 leaves a larger amount ahead, so the next button has to work
    // again.
    EXPECT_TRUE(plus->Interactable());
    EXPECT_EQ(screen->StepperAmounts(), (std::vector<std::string>{"10", "20", "50"}));

    // A shorter list keeps the position within the new amounts.
    screen->OnResponseGetOnlineGameBetlist({Bet(5, "0")});
    d.Frame();
    // The stepper stood at 20, the second of three amounts. The new list has one amount, so the
    // old position would lie past its end.
    ASSERT_TRUE(d.Tap("OnlineGameSettings/StepperBar/BtnMinus"));
    EXPECT_EQ(amount(), "5");
    // A second reply replaces the items: one is left, not the three old ones plus the new one.
    ASSERT_EQ(screen->Items().size(), 1u);
}

// The code dialog shows the code; its share button hands the invitation to the share sheet (the
// desktop's clipboard) with the brand and link of the contact record; close hides it.
TEST(PrivateGameCodeDialog, ShowsTheCodeAndSharesTheInvitation) {
    ClientDriver::Options o;
    o.firstScene = "_Lobby";
    o.networkReachable = false;
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    // The brand and the link in the invitation come from this record, so it is stored before the
    // share button is tapped.
    ASSERT_TRUE(app::PreferenceManager::SetContactUsData(R"({"BrandName":"Pellino","ShareLink":"https://example.test/get"})"));
    auto* dialog = d.Scenes().InstantiateAs<lobby::PrivateGameCodeDialogController>("Lobby/PrivateGameCodeDialog",
                                                                                      *d.Scenes().SceneRoot());
    ASSERT_NE(dialog, nullptr);
    dialog->InitDialog("482913");
    d.Frame();
    EXPECT_EQ(d.Text("TxtGameCode"), "482913");
    KeepScreenshot(d, "private_code_dialog");
    ASSERT_TRUE(d.Tap("PrivateGameCodeDialog/Panel/BtnShare"));
    EXPECT_EQ(d.Backend().GetClipboardText(), "Let's Play Pellino, Enter room code: 482913\n https://example.test/get");
    ASSERT_TRUE(d.Tap("PrivateGameCodeDialog/Panel/BtnClose"));
    EXPECT_FALSE(d.IsShown("PrivateGameCodeDialog"));
}

// The two names differ in one part: the lobby name carries the number of seats before the bet, the
// room name leaves it out. For two seats and a bet of 10 they end in _2_10 and _10.
TEST(OnlineSetupNames, AChosenBetNamesItsLobbyAndRoom) {
    struct Case {
        app::PlayType chips;
        app::Game game;
        int seats;
        app::GameMode mode;
        std::int64_t bet;
        const char* lobby;
        const char* room;
    };
    const Case cases[] = {
        {app::PlayType::CASH, app::Game::LUDO, 2, app::GameMode::CLASSIC, 10, "CASH_LUDO_ONLINE_CLASSIC_2_10", "CASH_LUDO_ONLINE_CLASSIC_10"},
        {app::PlayType::FUN, app::Game::LUDO, 4, app::GameMode::TWOGOTI, 500, "FUN_LUDO_ONLINE_TWOGOTI_4_500", "FUN_LUDO_ONLINE_TWOGOTI_500"},
        {app::PlayType::FUN, app::Game::SNAKE_AND_LADDERS, 4, app::GameMode::CLASSIC, 50,
         "FUN_SNAKE_AND_LADDERS_ONLINE_CLASSIC_4_50", "FUN_SNAKE_AND_LADDERS_ONLINE_CLASSIC_50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lobby);
        auto table = lobby::NewOnlineTable(c.game, c.chips);
        table.MaxPlayer = c.seats;
        app::UserProfileModel rich;
        // Both balances are far above the largest bet, 500, so neither chip type can be refused
        // for lack of funds.
        rich.Coins = rich.FunCoins = 1e6;
        // An empty result means the bet was accepted, and only then are the names in table worth
        // checking.
        ASSERT_EQ(lobby::ChooseOnlineBet(table, c.bet, c.mode, rich), std::nullopt);
        EXPECT_EQ(table.LobbyName, c.lobby);
        EXPECT_EQ(table.RoomName, c.room);
    }
    // A fraction is kept, while a whole amount is written without a decimal point.
    EXPECT_EQ(lobby::AmountText(12.5), "12.5");
    EXPECT_EQ(lobby::AmountText(10.0), "10");
}

}  // namespace
}  // namespace pellino::testing
