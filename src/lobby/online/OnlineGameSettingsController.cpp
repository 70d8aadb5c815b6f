/*
 * Drives the set-up of an online table, from the choice of players and mode to the start of the
 * game. The toggles write into tableInfo, whose pool name decides which bet list is requested; the
 * reply feeds both the amount stepper and the clickable bet items. A click on an item completes
 * the same record and hands it to StoreAndPlay. InitDialog relies on its order: old handlers off,
 * record made, toggles reset and list requested, then handlers on. Server replies reach the screen
 * through a handle, as they may arrive after it is gone.
 */
#include "lobby/online/OnlineGameSettingsController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "game/services/GameServices.h"
#include "lobby/online/ItemBet.h"
#include "lobby/online/OnlineTableSetup.h"
#include "lobby/online/SetupScreen.h"
#include "net/RpcController.h"

namespace pellino::lobby {

using namespace engine;
namespace ss = setup_screen;

OnlineGameSettingsController::OnlineGameSettingsController(std::string name) : Node(std::move(name)) {}

void OnlineGameSettingsController::OnLayoutLoaded(const nlohmann::json&) {
    Ludo = &Bind<Node>(*this, "Ludo");
    SnakesAndLadders = &Bind<Node>(*this, "SnakesAndLadders");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    BtnLike = &Bind<Button>(*this, "BtnLike");
    BtnRule = &Bind<Button>(*this, "BtnRule");
    BtnSettings = &Bind<Button>(*this, "BtnSettings");
    ToggleTwoPlayers = &Bind<Toggle>(*this, "ToggleTwoPlayers");
    ToggleFourPlayers = &Bind<Toggle>(*this, "ToggleFourPlayers");
    ToggleClassic = &Bind<Toggle>(*this, "ToggleClassic");
    ToggleOneGoti = &Bind<Toggle>(*this, "ToggleOneGoti");
    ToggleTwoGoti = &Bind<Toggle>(*this, "ToggleTwoGoti");
    ContentBet = &Bind<Node>(*this, "ContentBet");
    ItemBetTemplate = &Bind<ItemBet>(*this, "ItemBet");
    TxtBetAmt = &Bind<Text>(*this, "TxtBetAmt");
    BtnPlus = &Bind<Button>(*this, "BtnPlus");
    BtnMinus = &Bind<Button>(*this, "BtnMinus");
    BtnCoin = &Bind<Button>(*this, "BtnCoin");
    BtnFunCoin = &Bind<Button>(*this, "BtnFunCoin");
    // The template serves only as the source that populateList clones, so it is hidden itself.
    ItemBetTemplate->SetActive(false);
}

std::unique_ptr<Node> OnlineGameSettingsController::CloneSelf() const {
    auto copy = std::make_unique<OnlineGameSettingsController>(Name());
    CopyNodeStateTo(*copy);
    // The hooks come from outside through SetHooks and not from the layout, so they are passed on
    // explicitly.
    copy->hooks_ = hooks_;
    return copy;
}

void OnlineGameSettingsController::InitDialog(app::Game game, app::PlayType playType) {
    RemoveListeners();
    PlayType = playType;
    ss::ShowBalanceButton(*BtnCoin, *BtnFunCoin, PlayType, ss::StoredProfile());
    // The reply may come late: the handle covers a screen already destroyed, and ActiveInHierarchy
    // one that is merely hidden. ShowBalance then uses the play type current at that moment.
    auto self = GetHandleAs<OnlineGameSettingsController>();
    ss::RequestProfile([self](const app::UserProfileModel& profile) {
        if (self && self->ActiveInHierarchy()) self->ShowBalance(profile);
    });
    Game = game;
    const bool snakes = ss::ShowGameArt(*Ludo, *SnakesAndLadders, game);
    for (Toggle* t : {ToggleClassic, ToggleOneGoti, ToggleTwoGoti}) t->SetActive(!snakes);
    // The layout may say in words why there is no choice of mode.
    if (auto* note = TryBind<Node>(*this, "SnakesModeNote")) note->SetActive(snakes);
    SetAsLastSibling();
    SetActive(true);
    // Ends a subscription left from an earlier opening, so that the token stored below is the only
    // one to give back.
    StopListeningToServer();
    if (auto* rpc = net::RpcController::TryInstance()) {
        onlinePlayersToken_ = rpc->EventOnlinePlayers.Subscribe([self](const net::OnlinePlayerModel& m) {
            if (self) self->OnResponseGetOnlinePlayers(m);
        });
    }
    // The record must exist before ResetFields, which overwrites some of its fields and derives
    // the pool name from it.
    tableInfo = ss::FreshRecord(Game, PlayType);
    ResetFields();
    InitListner();
}

void OnlineGameSettingsController::ShowBalance(const app::UserProfileModel& profile) {
    ss::ShowBalanceButton(*BtnCoin, *BtnFunCoin, PlayType, profile);
}

void OnlineGameSettingsController::HideDialog() { SetActive(false); }

// InitDialog calls this while the toggles have no handlers, so switching them back does not send
// requests of its own; the one request comes at the end, once the record is filled.
void OnlineGameSettingsController::ResetFields() {
    ss::TurnOnFirst({ToggleTwoPlayers, ToggleFourPlayers});
    ss::TurnOnFirst({ToggleClassic, ToggleOneGoti, ToggleTwoGoti});
    ss::TakeFreshFields(tableInfo, NewOnlineTable(Game, PlayType));
    RequestBetList();
}

void OnlineGameSettingsController::RequestBetList() { GetOnlineGameBetList(PoolName(tableInfo)); }

void OnlineGameSettingsController::InitListner() {
    // Makes a repeated call harmless: without it, each button would carry its action twice and one
    // press of plus would step two amounts.
    RemoveListeners();
    BtnBack->OnClick.AddListener([this] { ss::LeaveScreen(*this, true); });
    ss::ListenToToolButtons(*BtnLike, *BtnRule, *BtnSettings, *this, Game, hooks_.OpenBrowser);
    // The record is changed before the request because RequestBetList reads the pool name from it.
    ss::OnSeatsChosen({{ToggleTwoPlayers, 2}, {ToggleFourPlayers, 4}}, [this](int seats) {
        tableInfo.MaxPlayer = seats;
        RequestBetList();
    });
    // Besides the mode, the seats are read again from their toggles, so the record matches the
    // screen. With neither seat toggle on there is no full combination, and no list is requested.
    ss::OnModeChosen(*ToggleClassic, *ToggleOneGoti, *ToggleTwoGoti, [this](app::GameMode mode) {
        tableInfo.gameMode = mode;
        if (ToggleTwoPlayers->IsOn()) tableInfo.MaxPlayer = 2;
        else if (ToggleFourPlayers->IsOn()) tableInfo.MaxPlayer = 4;
        else return;
        RequestBetList();
    });
    BtnPlus->OnClick.AddListener([this] { ManageBet(1); });
    BtnMinus->OnClick.AddListener([this] { ManageBet(0); });
    backKey_ = app::BackKey::Add(*this, *BtnBack);
}

void OnlineGameSettingsController::RemoveListeners() {
    app::BackKey::Remove(backKey_);
    for (Button* b : {BtnBack, BtnLike, BtnRule, BtnSettings, BtnPlus, BtnMinus})
        if (b) b->OnClick.RemoveAllListeners();
    for (Toggle* t : {ToggleTwoPlayers, ToggleFourPlayers, ToggleClassic, ToggleOneGoti, ToggleTwoGoti})
        if (t) t->OnValueChanged.RemoveAllListeners();
    // Reaches into the items through itemList, which must therefore hold only living items;
    // ClearList empties it as it destroys them.
    for (ItemBet* item : itemList) item->OnClick.RemoveAllListeners();
}

// A token of 0 means no subscription. It is set back to 0 even when the RpcController is already
// gone, so a second call does nothing.
void OnlineGameSettingsController::StopListeningToServer() {
    if (onlinePlayersToken_ == 0) return;
    if (auto* rpc = net::RpcController::TryInstance()) rpc->EventOnlinePlayers.Unsubscribe(onlinePlayersToken_);
    onlinePlayersToken_ = 0;
}

void OnlineGameSettingsController::OnDisable() {
    RemoveListeners();
    StopListeningToServer();
}

void OnlineGameSettingsController::GetOnlineGameBetList(const std::string& LobbyName) {
    auto self = GetHandleAs<OnlineGameSettingsController>();
    ss::RequestBetList(*this, LobbyName, [self](const std::vector<net::OnlineGameBetResModel>& bets) {
        if (self) self->OnResponseGetOnlineGameBetlist(bets);
    });
}

// The stepper gets a sorted copy and the items get the reply as it came: for 500, 100, 250 the
// stepper walks 100, 250, 500 while the items stay 500, 100, 250. With count at 4 and three
// amounts, the text shows the last one, index 2, but count itself stays 4 until ManageBet corrects
// it.
void OnlineGameSettingsController::OnResponseGetOnlineGameBetlist(const std::vector<net::OnlineGameBetResModel>& bets) {
    LocalBetList = SortedByAmount(bets);
    demoList.clear();
    for (const auto& b : LocalBetList) demoList.push_back(std::to_string(b.BetAmt));
    // The stepper keeps its position; it shows the amount there when the new list has one.
    if (!demoList.empty()) TxtBetAmt->SetText(demoList[std::min<std::size_t>(count, demoList.size() - 1)]);
    populateList(bets);
}

void OnlineGameSettingsController::ClearList() {
    for (ItemBet* item : itemList) item->Destroy();
    itemList.clear();
}

// Replaces the whole list. If the container is not visible when the reply comes, the old items
// still go and no new ones are made.
void OnlineGameSettingsController::populateList(const std::vector<net::OnlineGameBetResModel>& bets) {
    ClearList();
    for (const auto& bet : bets) {
        if (!ContentBet->ActiveInHierarchy()) continue;
        auto owned = ItemBetTemplate->Clone();
        auto* item = static_cast<ItemBet*>(owned.get());
        item->SetName("ItemBet_" + std::to_string(bet.BetAmt));
        ss::ShowChipOfPlayType(*item, PlayType);
        // Ownership moves to ContentBet here; item stays valid as a plain pointer, and itemList
        // holds such pointers without owning them.
        ContentBet->AddChild(std::move(owned));
        item->SetData(bet);
        // The bet is copied into the handler, since the list it comes from belongs to the reply
        // and need not last until the click.
        item->OnClick.AddListener([this, bet] { OnBetChosen(bet); });
        itemList.push_back(item);
    }
}

void OnlineGameSettingsController::OnBetChosen(const net::OnlineGameBetResModel& bet) {
    const auto profile = ss::StoredProfile();
    // Tested before the loader is shown and before the record is touched, so a bet that is too
    // high leaves everything as it was.
    if (!CanAfford(profile, PlayType, static_cast<double>(bet.BetAmt))) {
        ss::Toast(MsgInsufficientCoin);
        return;
    }
    ss::ShowLoader(LoaderLoadingGame);
    const auto mode = ModeOfToggles(ToggleClassic->IsOn(), ToggleOneGoti->IsOn(), ToggleTwoGoti->IsOn());
    // A returned text is the reason for refusal. The loader is already up by now, so this path and
    // a failed store below must both take it down.
    if (auto refused = ChooseOnlineBet(tableInfo, bet.BetAmt, mode, profile)) {
        game::GameServices::HideLoader();
        ss::Toast(*refused);
        return;
    }
    if (!StoreAndPlay(tableInfo)) game::GameServices::HideLoader();
}

// Any value other than 1 steps back. Each direction first enables the opposite button, because a
// press one way may make the other way possible again.
void OnlineGameSettingsController::ManageBet(int opType) {
    const int size = static_cast<int>(demoList.size());
    if (opType == 1) {
        BtnMinus->SetInteractable(true);
        // With three amounts, presses from 0 lead to 1 and 2; the next press finds count at 2,
        // keeps it and disables the button. An empty list gives size - 1 = -1 and also ends here,
        // before demoList is indexed.
        if (count >= size - 1) {
            BtnPlus->SetInteractable(false);
            return;
        }
        ++count;
        TxtBetAmt->SetText(demoList[count]);
        BtnPlus->SetInteractable(true);
        return;
    }
    BtnPlus->SetInteractable(true);
    if (count - 1 < 0) {
        BtnMinus->SetInteractable(false);
        return;
    }
    // A shorter list may have arrived since the last step.
    count = std::min(count, size) - 1;
    // Reached when the list has become empty: count 2 and size 0 give min(2, 0) - 1 = -1, which is
    // put back to 0. With count 5 and size 3 the result is 2, the last amount.
    if (count < 0) {
        count = 0;
        BtnMinus->SetInteractable(false);
        return;
    }
    TxtBetAmt->SetText(demoList[count]);
    BtnMinus->SetInteractable(true);
}

}  // namespace pellino::lobby
