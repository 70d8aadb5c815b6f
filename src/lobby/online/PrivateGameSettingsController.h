#pragma once
// PrivateGameSettingsController: the set-up of a private table, created with a bet, two to four
// seats and (for Ludo) a mode, or joined by its code. Create and join are two toggles: turning
// join on switches create off and opens the join keypad (JoinPrivateTableDialog); turning create
// on hides the keypad.
//
// Opening (InitDialog): the balance button of the play type with the stored balance (again with
// the fresh one once "getprofile" answers); the game's artwork (the mode toggles other than
// classic only for Ludo); to the front; a fresh record; ResetFields (create, two players,
// classic, bet 0, the bet list of CASH_LUDO_PRIVATE_CLASSIC_2 and the like); the listeners,
// removed when the screen hides. Every change of seats or mode asks for a fresh list.
//
// The bets are toggles in one group, sorted by amount. Any change of a bet toggle takes the
// mode from the mode toggles and that item's amount as the record's bet; a new list does not
// clear the bet (only ResetFields does). BtnCreate refuses a missing bet ("Please select your
// bet amount!") and a bet above the balance ("Insufficient coin to play game!"; equal is
// enough), then sends "createpvttable"; the code in the reply becomes the room name (lobby
// "PRIVATE"), the record is stored and the game scene loads. A refusal is the server's toast.
//
// Parts: Ludo, SnakesAndLadders, BtnBack, ToggleCreatePrivateGame, ToggleJoinPrivateGame,
// ToggleTwoPlayers, ToggleThreePlayers, ToggleFourPlayers, ToggleClassic, ToggleOneGoti,
// ToggleTwoGoti, ContentPrivateGameBet, PrivateGameBetGroup (the bets' toggle group),
// ItemPrivateGameBet (the template), BtnCoin, BtnFunCoin, BtnCreate, JoinPrivateTableDialog.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class Toggle;
class ToggleGroup;
}  // namespace pellino::engine

namespace pellino::lobby {

class ItemPrivateGameBet;
class JoinPrivateTableDialogController;

class PrivateGameSettingsController : public engine::Node {
public:
    explicit PrivateGameSettingsController(std::string name = "PrivateGameSettings");
    std::string_view TypeName() const override { return "PrivateGameSettingsController"; }

    void InitDialog(app::Game Game, app::PlayType PlayType);
    void HideDialog();
    void ResetFields();
    void InitListner();
    void GetOnlineGameBetList(const std::string& LobbyName);
    void OnResponseGetOnlineGameBetlist(const std::vector<net::OnlineGameBetResModel>& bets);
    void populateList(const std::vector<std::int64_t>& bets);
    void ClearList();
    void CreatePvtTable();
    void OnResponseCreatePvtTable(const net::CreatePvtTblResModel& reply);

    const app::TableInfoModel& TableInfo() const { return tableInfo; }
    const std::vector<ItemPrivateGameBet*>& Items() const { return itemList; }
    const std::vector<std::int64_t>& BetList() const { return betList; }
    app::Game GetGame() const { return Game; }
    app::PlayType GetPlayType() const { return PlayType; }
    JoinPrivateTableDialogController& JoinDialog() const { return *JoinPrivateTableDialog; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveListeners();
    void ShowBalance(const app::UserProfileModel& profile);
    void RequestBetList();
    void OnBetToggled(std::int64_t bet, bool on);

    app::Game Game = app::Game::LUDO;
    app::PlayType PlayType = app::PlayType::CASH;
    app::TableInfoModel tableInfo;
    std::vector<std::int64_t> betList;
    app::UserProfileModel userProfile;
    std::vector<ItemPrivateGameBet*> itemList;

    engine::Node* Ludo = nullptr;
    engine::Node* SnakesAndLadders = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::Toggle* ToggleCreatePrivateGame = nullptr;
    engine::Toggle* ToggleJoinPrivateGame = nullptr;
    engine::Toggle* ToggleTwoPlayers = nullptr;
    engine::Toggle* ToggleThreePlayers = nullptr;
    engine::Toggle* ToggleFourPlayers = nullptr;
    engine::Toggle* ToggleClassic = nullptr;
    engine::Toggle* ToggleOneGoti = nullptr;
    engine::Toggle* ToggleTwoGoti = nullptr;
    engine::Node* ContentPrivateGameBet = nullptr;
    engine::ToggleGroup* PrivateGameBetGroup = nullptr;
    ItemPrivateGameBet* ItemPrivateGameBetTemplate = nullptr;
    engine::Button* BtnCoin = nullptr;
    engine::Button* BtnFunCoin = nullptr;
    engine::Button* BtnCreate = nullptr;
    JoinPrivateTableDialogController* JoinPrivateTableDialog = nullptr;
};

}  // namespace pellino::lobby
