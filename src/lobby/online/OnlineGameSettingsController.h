#pragma once
// OnlineGameSettingsController: the set-up of an online table. The user picks two or four
// players and, for Ludo, one of the three modes; the screen shows the bets the server offers
// for exactly that combination (its pool, see OnlineTableSetup.h), each with the players
// waiting at it. Tapping a bet the user can afford fills the game settings record, stores it
// and loads the game scene; a bet above the balance shows "Insufficient coin to play game!"
// (an equal balance is enough).
//
// Opening (InitDialog): the balance button of the play type shows the stored balance and again
// the fresh one once "getprofile" answers; the game's artwork (the mode toggles only for Ludo);
// the screen comes to the front; a fresh record; ResetFields (two players, classic, the bet list
// of that pool); the listeners, which are all removed when the screen hides. Every change of
// players or mode asks for a fresh list; toggles turning off do nothing.
//
// The amount stepper (BtnPlus, BtnMinus, TxtBetAmt) walks the offered amounts in ascending
// order; it only shows an amount. The bet items keep the order of the server's reply.
//
// Parts: Ludo, SnakesAndLadders, BtnBack, BtnLike, BtnRule, BtnSettings, ToggleTwoPlayers,
// ToggleFourPlayers, ToggleClassic, ToggleOneGoti, ToggleTwoGoti, ContentBet, ItemBet (the
// template), TxtBetAmt, BtnPlus, BtnMinus, BtnCoin, BtnFunCoin.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/Event.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class Text;
class Toggle;
}  // namespace pellino::engine

namespace pellino::lobby {

class ItemBet;

class OnlineGameSettingsController : public engine::Node {
public:
    struct Hooks {
        // The in-app browser: an address and a title.
        std::function<void(const std::string& url, const std::string& title)> OpenBrowser;
    };

    explicit OnlineGameSettingsController(std::string name = "OnlineGameSettings");
    std::string_view TypeName() const override { return "OnlineGameSettingsController"; }

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    void InitDialog(app::Game Game, app::PlayType PlayType);
    void HideDialog();
    void ResetFields();
    void InitListner();
    void GetOnlineGameBetList(const std::string& LobbyName);
    void OnResponseGetOnlineGameBetlist(const std::vector<net::OnlineGameBetResModel>& bets);
    void populateList(const std::vector<net::OnlineGameBetResModel>& bets);
    void ClearList();
    // The amount stepper: 1 = next, 0 = previous.
    void ManageBet(int opType);
    void OnResponseGetOnlinePlayers(const net::OnlinePlayerModel&) {}
    // A bet item's click: the balance check, then the record and the game scene.
    void OnBetChosen(const net::OnlineGameBetResModel& bet);

    // ---- state, as a test or the command line reads it ----
    const app::TableInfoModel& TableInfo() const { return tableInfo; }
    const std::vector<std::string>& StepperAmounts() const { return demoList; }
    int StepperPosition() const { return count; }
    const std::vector<ItemBet*>& Items() const { return itemList; }
    app::Game GetGame() const { return Game; }
    app::PlayType GetPlayType() const { return PlayType; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveListeners();
    void StopListeningToServer();
    void ShowBalance(const app::UserProfileModel& profile);
    void RequestBetList();

    app::Game Game = app::Game::LUDO;
    app::PlayType PlayType = app::PlayType::CASH;
    app::TableInfoModel tableInfo;
    std::vector<net::OnlineGameBetResModel> LocalBetList;
    std::vector<std::string> demoList;
    std::vector<ItemBet*> itemList;
    int count = 0;
    app::Event<const net::OnlinePlayerModel&>::Token onlinePlayersToken_ = 0;
    Hooks hooks_;

    engine::Node* Ludo = nullptr;
    engine::Node* SnakesAndLadders = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::Button* BtnLike = nullptr;
    engine::Button* BtnRule = nullptr;
    engine::Button* BtnSettings = nullptr;
    engine::Toggle* ToggleTwoPlayers = nullptr;
    engine::Toggle* ToggleFourPlayers = nullptr;
    engine::Toggle* ToggleClassic = nullptr;
    engine::Toggle* ToggleOneGoti = nullptr;
    engine::Toggle* ToggleTwoGoti = nullptr;
    engine::Node* ContentBet = nullptr;
    ItemBet* ItemBetTemplate = nullptr;
    engine::Text* TxtBetAmt = nullptr;
    engine::Button* BtnPlus = nullptr;
    engine::Button* BtnMinus = nullptr;
    engine::Button* BtnCoin = nullptr;
    engine::Button* BtnFunCoin = nullptr;
    std::uint64_t backKey_ = 0;  // the back key while shown
};

}  // namespace pellino::lobby
