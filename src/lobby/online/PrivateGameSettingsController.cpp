/*
 * Keeps one record, tableInfo, in step with the toggles of the screen and turns it into a private
 * table on request. A change of mode or seats updates the record and asks for the bets of its new
 * pool; the reply rebuilds the bet items, whose listeners write the bet back into the record. The
 * create button checks that record against userProfile, sends it, and hands it to StoreAndPlay
 * once the code is known. Replies come in later, so their callbacks hold a handle to the screen
 * and not a bare pointer.
 */
#include "lobby/online/PrivateGameSettingsController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"
#include "game/services/GameServices.h"
#include "lobby/online/ItemBet.h"
#include "lobby/online/JoinPrivateTableDialogController.h"
#include "lobby/online/OnlineTableSetup.h"
#include "lobby/online/SetupScreen.h"
#include "net/RpcController.h"

namespace pellino::lobby {

using namespace engine;
namespace ss = setup_screen;

PrivateGameSettingsController::PrivateGameSettingsController(std::string name) : Node(std::move(name)) {}

void PrivateGameSettingsController::OnLayoutLoaded(const nlohmann::json&) {
    Ludo = &Bind<Node>(*this, "Ludo");
    SnakesAndLadders = &Bind<Node>(*this, "SnakesAndLadders");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    ToggleCreatePrivateGame = &Bind<Toggle>(*this, "ToggleCreatePrivateGame");
    ToggleJoinPrivateGame = &Bind<Toggle>(*this, "ToggleJoinPrivateGame");
    ToggleTwoPlayers = &Bind<Toggle>(*this, "ToggleTwoPlayers");
    ToggleThreePlayers = &Bind<Toggle>(*this, "ToggleThreePlayers");
    ToggleFourPlayers = &Bind<Toggle>(*this, "ToggleFourPlayers");
    ToggleClassic = &Bind<Toggle>(*this, "ToggleClassic");
    ToggleOneGoti = &Bind<Toggle>(*this, "ToggleOneGoti");
    ToggleTwoGoti = &Bind<Toggle>(*this, "ToggleTwoGoti");
    ContentPrivateGameBet = &Bind<Node>(*this, "ContentPrivateGameBet");
    PrivateGameBetGroup = &Bind<ToggleGroup>(*this, "PrivateGameBetGroup");
    ItemPrivateGameBetTemplate = &Bind<ItemPrivateGameBet>(*this, "ItemPrivateGameBet");
    BtnCoin = &Bind<Button>(*this, "BtnCoin");
    BtnFunCoin = &Bind<Button>(*this, "BtnFunCoin");
    BtnCreate = &Bind<Button>(*this, "BtnCreate");
    JoinPrivateTableDialog = &Bind<JoinPrivateTableDialogController>(*this, "JoinPrivateTableDialog");
    // The template serves just as the source of the clones in populateList and must not show up as
    // a bet itself.
    ItemPrivateGameBetTemplate->SetActive(false);
}

std::unique_ptr<Node> PrivateGameSettingsController::CloneSelf() const {
    auto copy = std::make_unique<PrivateGameSettingsController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void PrivateGameSettingsController::InitDialog(app::Game game, app::PlayType playType) {
    // Listeners of an earlier opening go first: the resets below switch toggles, and a listener
    // still attached would answer that with bet list requests for a half-filled record.
    RemoveListeners();
    PlayType = playType;
    auto self = GetHandleAs<PrivateGameSettingsController>();
    ss::RequestProfile([self](const app::UserProfileModel& profile) {
        // The answer may come after the screen was hidden or destroyed; it is dropped then.
        if (!self || !self->ActiveInHierarchy()) return;
        self->userProfile = profile;
        self->ShowBalance(profile);
    });
    // The stored profile fills the balance at once, and it stays in use when no fresh one arrives.
    // CreatePvtTable checks the bet against this same userProfile.
    userProfile = ss::StoredProfile();
    ShowBalance(userProfile);
    Game = game;
    const bool snakes = ss::ShowGameArt(*Ludo, *SnakesAndLadders, game);
    ToggleClassic->SetActive(true);
    ToggleOneGoti->SetActive(!snakes);
    ToggleTwoGoti->SetActive(!snakes);
    SetAsLastSibling();
    SetActive(true);
    // A new record drops the lobby name, room name and code of an earlier table, which ResetFields
    // does not touch. It must come before ResetFields, whose bet list request reads game and play
    // type from it.
    tableInfo = ss::FreshRecord(Game, PlayType);
    ResetFields();
    // Attached last, so that the toggle changes made by ResetFields cause no requests besides its
    // own single one.
    InitListner();
}

void PrivateGameSettingsController::ShowBalance(const app::UserProfileModel& profile) {
    ss::ShowBalanceButton(*BtnCoin, *BtnFunCoin, PlayType, profile);
}

void PrivateGameSettingsController::HideDialog() { SetActive(false); }

void PrivateGameSettingsController::ResetFields() {
    ToggleCreatePrivateGame->SetIsOn(true);
    ToggleJoinPrivateGame->SetIsOn(false);
    JoinPrivateTableDialog->HideDialog();
    ss::TurnOnFirst({ToggleTwoPlayers, ToggleThreePlayers, ToggleFourPlayers});
    ss::TurnOnFirst({ToggleClassic, ToggleOneGoti, ToggleTwoGoti});
    // Sets type PRIVATE, CLASSIC, 2 seats and bet 0, matching the toggles just switched. The bet
    // list request has to follow, since the pool name is made from these fields.
    ss::TakeFreshFields(tableInfo, NewPrivateTable(Game, PlayType));
    RequestBetList();
}

void PrivateGameSettingsController::RequestBetList() { GetOnlineGameBetList(PoolName(tableInfo)); }

void PrivateGameSettingsController::InitListner() {
    RemoveListeners();
    BtnBack->OnClick.AddListener([this] { ss::LeaveScreen(*this, true); });
    ToggleCreatePrivateGame->OnValueChanged.AddListener([this](bool on) {
        if (on) JoinPrivateTableDialog->HideDialog();
    });
    ToggleJoinPrivateGame->OnValueChanged.AddListener([this](bool on) {
        if (!on) return;
        // Switched off without notifying, so this change does not set off the create toggle's own
        // listener.
        ToggleCreatePrivateGame->SetIsOnWithoutNotify(false);
        JoinPrivateTableDialog->InitDialog(Game);
    });
    // Mode and seats follow one pattern: the record changes first, then the list is requested,
    // because RequestBetList names the pool from the record. Going from 2 to 4 seats in Ludo for
    // cash asks for CASH_LUDO_PRIVATE_CLASSIC_4.
    ss::OnModeChosen(*ToggleClassic, *ToggleOneGoti, *ToggleTwoGoti, [this](app::GameMode mode) {
        tableInfo.gameMode = mode;
        RequestBetList();
    });
    ss::OnSeatsChosen({{ToggleTwoPlayers, 2}, {ToggleThreePlayers, 3}, {ToggleFourPlayers, 4}}, [this](int seats) {
        tableInfo.MaxPlayer = seats;
        RequestBetList();
    });
    BtnCreate->OnClick.AddListener([this] { CreatePvtTable(); });
    // Also the join keypad's: it is part of this screen, so the key leaves both like BtnBack.
    backKey_ = app::BackKey::Add(*this, *BtnBack);
}

void PrivateGameSettingsController::RemoveListeners() {
    app::BackKey::Remove(backKey_);
    for (Button* b : {BtnBack, BtnCreate})
        if (b) b->OnClick.RemoveAllListeners();
    for (Toggle* t : {ToggleCreatePrivateGame, ToggleJoinPrivateGame, ToggleTwoPlayers, ToggleThreePlayers,
                      ToggleFourPlayers, ToggleClassic, ToggleOneGoti, ToggleTwoGoti})
        if (t) t->OnValueChanged.RemoveAllListeners();
}

// The listeners capture this screen and the back key points at its button, so neither stays
// registered while it is hidden. InitDialog attaches them again.
void PrivateGameSettingsController::OnDisable() { RemoveListeners(); }

void PrivateGameSettingsController::GetOnlineGameBetList(const std::string& LobbyName) {
    auto self = GetHandleAs<PrivateGameSettingsController>();
    ss::RequestBetList(*this, LobbyName, [self](const std::vector<net::OnlineGameBetResModel>& bets) {
        if (self) self->OnResponseGetOnlineGameBetlist(bets);
    });
}

void PrivateGameSettingsController::OnResponseGetOnlineGameBetlist(const std::vector<net::OnlineGameBetResModel>& bets) {
    betList.clear();
    // Sorted here, so betList and the items built from it share one order, smallest bet first.
    for (const auto& b : SortedByAmount(bets)) betList.push_back(b.BetAmt);
    populateList(betList);
}

void PrivateGameSettingsController::ClearList() {
    for (ItemPrivateGameBet* item : itemList) {
        // Listeners go before the item leaves its group, so that a toggle change caused by the
        // removal cannot reach OnBetToggled and alter the record. The pointers in itemList do not
        // own the items; the content node does.
        item->OnValueChanged.RemoveAllListeners();
        item->SetGroup(nullptr);
        item->Destroy();
    }
    itemList.clear();
}

void PrivateGameSettingsController::populateList(const std::vector<std::int64_t>& bets) {
    ClearList();
    for (std::int64_t bet : bets) {
        // Nothing is built for a reply that comes in while the content is hidden. The old items
        // are already gone by then, and betList still holds the new amounts.
        if (!ContentPrivateGameBet->ActiveInHierarchy()) continue;
        auto owned = ItemPrivateGameBetTemplate->Clone();
        // The clone is of the template's own type, which makes the static cast valid. The raw
        // pointer is taken now because ownership moves to the content node below, and it stays
        // good until ClearList destroys the item.
        auto* item = static_cast<ItemPrivateGameBet*>(owned.get());
        item->SetName("ItemPrivateGameBet_" + std::to_string(bet));
        // Each clone starts off, whatever the template's state, so a new list shows no bet as
        // chosen.
        item->SetIsOnWithoutNotify(false);
        ss::ShowChipOfPlayType(*item, PlayType);
        ContentPrivateGameBet->AddChild(std::move(owned));
        item->SetData(bet);
        item->SetGroup(PrivateGameBetGroup);
        item->OnValueChanged.AddListener([this, bet](bool on) { OnBetToggled(bet, on); });
        itemList.push_back(item);
    }
}

void PrivateGameSettingsController::OnBetToggled(std::int64_t bet, bool on) {
    tableInfo.gameMode = ModeOfToggles(ToggleClassic->IsOn(), ToggleOneGoti->IsOn(), ToggleTwoGoti->IsOn());
    // Only the item turning on names the bet: the one the group switches off at the same time
    // must not win by the order its listeners run in.
    if (on) tableInfo.BetAmount = static_cast<double>(bet);
}

void PrivateGameSettingsController::CreatePvtTable() {
    // The refusals are settled locally, before the loader and the request. With a balance of 100,
    // a bet of 100 goes through and 101 is refused.
    if (auto refused = CheckPrivateCreate(tableInfo, userProfile)) {
        ss::Toast(*refused);
        return;
    }
    auto* rpc = net::RpcController::TryInstance();
    if (!rpc) {
        ss::Toast(ss::kNoInternet);
        return;
    }
    // Shown after the connection check, so that no early return can leave the loader up.
    ss::ShowLoader(LoaderLoadingGame);
    auto self = GetHandleAs<PrivateGameSettingsController>();
    rpc->CreatePvtTable(CreateRequestFor(tableInfo, userProfile.UserId.value_or("")),
                        [self](const net::CreatePvtTblResModel& reply) {
                            if (self) self->OnResponseCreatePvtTable(reply);
                        });
}

void PrivateGameSettingsController::OnResponseCreatePvtTable(const net::CreatePvtTblResModel& reply) {
    // The reply took the loaders down; the game scene is what comes next.
    ss::ShowLoader(LoaderLoadingGame);
    // The code has to be in the record before it is stored, as the stored copy is what the game
    // scene gets.
    PrivateTableCreated(tableInfo, reply.TblId.value_or(""));
    // On success the loader stays up while the scene loads. When the record could not be stored
    // the player remains on this screen, so the loader has to go.
    if (!StoreAndPlay(tableInfo)) game::GameServices::HideLoader();
}

}  // namespace pellino::lobby
