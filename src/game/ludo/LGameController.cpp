/*
 * Runs one Ludo table on screen and sits between the board nodes and a turn source that knows the
 * rules. Players' rolls and pawn choices go to source_, which answers through the sink calls such
 * as OnTurnStarted, OnRolled and OnMoved, and these drive dice, walks and panels. In a local game
 * the controller asks for each next turn itself; online, the room's events are fed to roomSource_,
 * a mirror that reports back through the same calls. A walk under way is held in pendingMove_, and
 * moves, results and pawn offers that arrive meanwhile wait until OnMoveDone releases them. Nodes
 * must be bound before StartGame, and seats must have their home positions before pawns, colours
 * or paths are looked up.
 */
#include "game/ludo/LGameController.h"

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "game/services/GameServices.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "game/ludo/ButtonReady.h"
#include "game/ludo/Cell.h"
#include "game/table/DiceController.h"
#include "game/ludo/DiceNumberMasterPanel.h"
#include "game/table/GameSound.h"
#include "game/ludo/GameUiBridge.h"
#include "game/ludo/HomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/ludo/LudoSceneBuilder.h"
#include "game/table/Pawn.h"
#include "game/ludo/rules/MoveRules.h"
#include "game/ludo/PawnArrangement.h"
#include "game/rules/SeatOrder.h"

namespace pellino::ludo {

using app::AUDIO;
using app::GameType;
using app::PlayerState;
using engine::Tween;

namespace {
// Returns a reference to the pointer itself, so callers can both read and assign the current
// controller. It starts as null, is set in OnEnable and is cleared in OnDisable or the destructor.
LGameController*& CurrentInstance() {
    static LGameController* instance = nullptr;
    return instance;
}
constexpr const char* kLog = "LGameController";

// Finds a pawn by its ID, not by its index in the list. An empty id or an id with no match gives
// null, so callers test the result before using it.
Pawn* ById(const std::vector<Pawn*>& pawns, std::optional<int> id) {
    if (!id) return nullptr;
    for (Pawn* p : pawns)
        if (p->ID() == *id) return p;
    return nullptr;
}

}  // namespace

// The generator is seeded from std::random_device and owned here, with random_ as the function
// made from it. SetRandom can put another function in its place.
LGameController::LGameController(std::string name) : LBaseGameController(std::move(name)) {
    ownRandom_ = std::make_unique<pellino::rules::SeededRandom>(std::random_device{}());
    random_ = ownRandom_->AsFunction();
}

// The pointer is cleared just when it still names this object, so destroying an old controller
// does not unregister a newer one that has enabled itself since.
LGameController::~LGameController() {
    if (CurrentInstance() == this) CurrentInstance() = nullptr;
}

LGameController* LGameController::Instance() { return CurrentInstance(); }

// The layout data is not read: the scene is built in code. Building comes first because BindParts
// looks up the nodes that Build creates.
void LGameController::OnLayoutLoaded(const nlohmann::json&) {
    LudoSceneBuilder::Build(*this);
    BindParts();
}

// Collects pointers to the nodes of the built scene. Widgets are found by name, and most later
// uses test them for null, so a renamed node silently loses its function instead of raising an
// error here.
void LGameController::BindParts() {
    homePanels = LudoSceneBuilder::HomePanelsOf(*this);
    PlayerPositions = LudoSceneBuilder::SlotsOf(*this);
    Players = LudoSceneBuilder::SeatsOf(*this);
    // The flat list is rebuilt from the seats, and clearing it first keeps a second bind from
    // listing pawns twice. BoardOrder relies on its order staying fixed while it matches ranks to
    // pawns.
    Pawns.clear();
    for (LPlayerController* seat : Players)
        for (Pawn* p : seat->Pawns) Pawns.push_back(p);
    TxtAppVersion = FindDeepAs<engine::Text>("TxtAppVersion");
    TxtHandId = FindDeepAs<engine::Text>("TxtHandId");
    TxtGameMode = FindDeepAs<engine::Text>("TxtGameMode");
    BtnMenu = FindDeepAs<engine::Button>("BtnMenu");
    BtnChat = FindDeepAs<engine::Button>("BtnChat");
    BtnRemovePlayer = FindDeepAs<engine::Button>("BtnRemovePlayer");
    toggleEven = FindDeepAs<engine::Toggle>("toggleEven");
    toggleOdd = FindDeepAs<engine::Toggle>("toggleOdd");
    BtnEvenOdd = FindDeepAs<engine::Button>("BtnEvenOdd");
    txtEvenOddStatus = FindDeepAs<engine::Text>("txtEvenOddStatus");
    EvenOddPanel = FindDeep("EvenOddPanel");
    toggleAutoDiceRoll = FindDeepAs<engine::Toggle>("toggleAutoDiceRoll");
    BtnReady = FindDeepAs<ButtonReady>("BtnReady");
    SyncLoader = FindDeep("SyncLoader");
    syncLoader_ = SyncLoader;
    diceNumberMasterPanel = FindDeepAs<DiceNumberMasterPanel>("DiceNumberMasterPanel");
    if (diceNumberMasterPanel) diceNumberMasterPanel->BindParts();
    GameUiBridge::BindScreens(*this);
}

// Takes effect for local sources that MakeLocalSource builds afterwards, since that is where
// random_ is read.
void LGameController::SetRandom(pellino::rules::RandomFn random) { random_ = std::move(random); }

// The observer is stored as well as passed on, because either source may be created later and then
// receives observer_ from MakeLocalSource or EnsureRoomSource.
void LGameController::SetObserver(table::GameObserver* observer) {
    observer_ = observer;
    if (local_) local_->SetObserver(observer);
    if (roomSource_) roomSource_->SetObserver(observer);
}

// Gives the rules state behind the table on screen: the mirror's at a room's table, otherwise the
// local one. It is null until a local source has been made, so callers must check.
const rules::LudoMatch* LGameController::Match() const {
    if (OnRoomTable()) return &roomSource_->Match();
    return local_ ? &local_->Match() : nullptr;
}

// Creates the mirror on first need and afterwards just refreshes its room and own user, which
// keeps the match it has already followed. room_ may still be null here, as StartGame calls this
// before a connection is handed over.
void LGameController::EnsureRoomSource() {
    if (!roomSource_) {
        roomSource_ = std::make_unique<LudoRoomSource>(room_, DeviceUserId());
        roomSource_->SetObserver(observer_);
        return;
    }
    roomSource_->SetRoom(room_);
    roomSource_->SetOwnUser(DeviceUserId());
}

// Hands over or takes away the room connection. A null room is detached from the mirror, but the
// mirror stays. Outside online games the mirror is prepared without becoming the source of turns.
void LGameController::SetRoom(table::RoomRequests* room) {
    room_ = room;
    if (!room) {
        if (roomSource_) roomSource_->SetRoom(nullptr);
        return;
    }
    EnsureRoomSource();
    if (!IsOnlineGame()) return;
    SetSource(roomSource_.get());
    // StartGame sets joinPending_ when it ran without a room. Clearing the flag before joining
    // means a later SetRoom does not ask to join again.
    if (joinPending_) {
        joinPending_ = false;
        room->JoinRoom();
    }
}

// Keeps at most one chooser per seat, so setting a seat again replaces the earlier entry. The list
// outlives the local source: MakeLocalSource applies it again to each new one.
void LGameController::SetChooser(int seat, PawnChooser chooser) {
    std::erase_if(choosers_, [&](const auto& c) { return c.first == seat; });
    // An empty chooser gives the seat back to the game's own computer player.
    if (chooser) choosers_.emplace_back(seat, chooser);
    // The stored copy was made above, so the original can be moved from here. Moving it earlier
    // would leave choosers_ or the source with an empty function.
    if (local_) local_->SetChooser(seat, std::move(chooser));
}

// Switches the source that drives the table. The old source loses its sink first, so two sources
// never report to this controller through SetSource at once. A null argument falls back to local_,
// which may itself be null.
void LGameController::SetSource(table::TurnSource* source) {
    if (source_) source_->SetSink(nullptr);
    source_ = source ? source : local_.get();
    if (source_) source_->SetSink(this);
}

// Builds the rules engine for a game on this device. If another source is already in charge, the
// new local source is still built and set up, but the other one keeps the table.
void LGameController::MakeLocalSource(const std::vector<app::LPlayerData>& players) {
    const bool external = source_ && source_ != local_.get();
    // Replacing local_ below destroys the old source. Clearing source_ first keeps SetSource from
    // calling SetSink on that destroyed object.
    if (!external) source_ = nullptr;
    // The source asks for seat colours through this callback, which reads them from the seats,
    // with red for a position that has no seat. SetPlayersData must therefore have coloured the
    // seats before.
    local_ = LudoLocalSource::FromRecords(players, tableInfo, random_, [this](int pos) {
        const LPlayerController* seat = GetPlayer("", pos);
        return seat ? seat->PlayerColor() : app::PinColor::red;
    });
    for (const auto& [pos, chooser] : choosers_) local_->SetChooser(pos, chooser);
    local_->SetObserver(observer_);
    if (!external) SetSource(local_.get());
}

void LGameController::UseRecords(app::TableInfoModel table, std::vector<app::LPlayerData> players,
                                 std::string ownUserId) {
    // These records take the place of stored preferences. The user id is read in OnEnable, the
    // table in StartGame and the players in InitLocalGame, so each has to be set before that step
    // runs.
    recordTable_ = std::move(table);
    recordPlayers_ = std::move(players);
    recordOwnUser_ = std::move(ownUserId);
}

// ---- showing and hiding ----------------------------------------------------------

void LGameController::OnEnable() {
    GameUiBridge::StopBackgroundMusic();
    // A supplied user id wins over the stored profile and replaces just the id. If neither is
    // available, UserProfile keeps what it had.
    if (recordOwnUser_) UserProfile.UserId = *recordOwnUser_;
    else if (game::GameServices::PreferencesPresent("the user profile"))
        if (auto profile = app::PreferenceManager::GetUserProfile()) UserProfile = *profile;
    CurrentInstance() = this;
    // The screens beside the game roots exist only once the whole scene is built.
    GameUiBridge::BindScreens(*this);
    // The menu stays hidden until the first turn arrives; OnTurnStarted and SetPlayerTurn show it.
    SetMenuButton(false);
    ConnectButtons();
}

// Undoes what OnEnable set up. The listeners capture this controller, so they are removed while it
// is disabled, and ConnectButtons adds them again on the next enable.
void LGameController::OnDisable() {
    if (CurrentInstance() == this) CurrentInstance() = nullptr;
    if (BtnMenu) BtnMenu->OnClick.RemoveAllListeners();
    if (BtnRemovePlayer) BtnRemovePlayer->OnClick.RemoveAllListeners();
    if (toggleAutoDiceRoll) toggleAutoDiceRoll->OnValueChanged.RemoveAllListeners();
    if (BtnReady) BtnReady->OnClick.RemoveAllListeners();
    if (BtnEvenOdd) BtnEvenOdd->OnClick.RemoveAllListeners();
    for (engine::Toggle* t : {toggleEven, toggleOdd})
        if (t) t->OnValueChanged.RemoveAllListeners();
}

// Each widget has its listeners removed before one is added. Enabling the table repeatedly would
// otherwise stack listeners, and one tap would act several times.
void LGameController::ConnectButtons() {
    if (BtnMenu) {
        BtnMenu->OnClick.RemoveAllListeners();
        BtnMenu->OnClick.AddListener([this] { OpenMenu(); });
    }
    GameUiBridge::ConnectMenu(*this);
    if (BtnRemovePlayer) {
        BtnRemovePlayer->OnClick.RemoveAllListeners();
        BtnRemovePlayer->OnClick.AddListener([this] {
            GameUiBridge::OpenRemovePlayerDialog(*this, [this](const std::string& userId) {
                // The seat is looked up when the dialog answers, not when it opens, so a player
                // who has left in the meantime is simply ignored.
                if (auto* seat = GetPlayer(userId)) StandUpPlayerResponse(PlayerInfoModel{userId, seat->Position()});
            });
        });
    }
    if (toggleAutoDiceRoll) {
        // Switched off without notifying, so resetting the toggle does not send the room a
        // request.
        toggleAutoDiceRoll->SetIsOnWithoutNotify(false);
        toggleAutoDiceRoll->OnValueChanged.RemoveAllListeners();
        toggleAutoDiceRoll->OnValueChanged.AddListener([this](bool on) {
            if (room_) room_->SetAutoDiceRoll(on);
            // The server rolls for a player who asked it to: the dice no longer takes a tap.
            LPlayerController* me = GetMePlayer();
            const rules::LudoMatch* match = Match();
            if (!me || !me->diceController || !match) return;
            // ownRollTurn_ equals turnCount_ once the device's dice has been rolled in this turn.
            // Without that test, switching the toggle off while the server's answer is still due
            // would make the dice tappable a second time.
            const bool rollPending = match->CurrentSeat() == me->Position() &&
                                     match->Phase() == rules::MatchPhase::WaitingRoll && ownRollTurn_ != turnCount_;
            if (rollPending) me->diceController->SetIsInteractable(!on);
        });
    }
    if (BtnReady) {
        BtnReady->OnClick.RemoveAllListeners();
        BtnReady->OnClick.AddListener([this] { OnClickReadyButton(); });
    }
    if (BtnEvenOdd) {
        BtnEvenOdd->OnClick.RemoveAllListeners();
        BtnEvenOdd->OnClick.AddListener([this] { EnableEvenOddOption(); });
    }
    // Even and odd exclude each other; switching either off asks for any number again.
    auto connect = [this](engine::Toggle* toggle, engine::Toggle* other) {
        if (!toggle) return;
        toggle->OnValueChanged.RemoveAllListeners();
        toggle->OnValueChanged.AddListener([this, other](bool on) {
            // The other toggle changes silently, as its own listener would otherwise run
            // SetEvenOdd again and send the room a second request for one tap.
            if (on && other) other->SetIsOnWithoutNotify(false);
            SetEvenOdd();
        });
    };
    connect(toggleEven, toggleOdd);
    connect(toggleOdd, toggleEven);
}

// ---- game start ---------------------------------------------------------------------

void LGameController::StartGame() {
    spdlog::info("{}::Game Start", kLog);
    LBaseGameController::StartGame();
    // All seat panels go dark first; SetPlayerPosition below lights the seats it is given.
    SetDefaultPlayer();
    // Table settings come from the supplied record, else from preferences, else from defaults.
    // This has to happen before SetPlayerPosition and SetBoardUI, which behave differently by game
    // type.
    if (recordTable_) tableInfo = *recordTable_;
    else if (game::GameServices::PreferencesPresent("the game settings"))
        tableInfo = app::PreferenceManager::GetTableInfo().value_or(app::TableInfoModel{});
    tableInfo.Plugin = std::string(app::Constant::PLUGIN_LUDO);
    SetGameMaxPlayers(4);
    SetPlayerPosition({{0}, {1}, {2}, {3}});
    if (BtnChat) BtnChat->SetActive(false);
    if (EvenOddPanel) EvenOddPanel->SetActive(false);
    SetActiveAutoDiceRoll(false);
    SetYourTurnPanel(false);
    if (SyncLoader) SyncLoader->SetActive(false);
    if (BtnReady) BtnReady->SetShown(false);
    if (diceNumberMasterPanel) {
        diceNumberMasterPanel->Reset();
        diceNumberMasterPanel->SetActive(false);
    }
    if (TxtHandId) TxtHandId->SetText(std::string());
    // Seats are coloured by their position, so this runs after SetPlayerPosition has numbered
    // them.
    SetBoardUI(tableInfo.pinColor, tableInfo.gameType);
    if (IsLocalGame()) {
        SetTableStructure(tableInfo);
        // Starting again while the earlier start is still waiting would leave two routines, each
        // building a source and asking for a first turn.
        if (initRoutine_.IsRunning()) initRoutine_.Stop();
        initRoutine_ = StartRoutine(InitLocalGame());
        return;
    }
    if (!IsOnlineGame()) return;
    // Online: the room's events drive the table from here (its source of turns is the room source,
    // a fresh mirror for this table).
    if (source_ && source_ == roomSource_.get()) source_ = nullptr;
    // The mirror and the match it followed are discarded. source_ was cleared just above if it
    // pointed here, because SetSource would otherwise detach the sink of a destroyed object.
    roomSource_.reset();
    EnsureRoomSource();
    SetSource(roomSource_.get());
    // The room may be handed over after the start (the event layer comes up beside the screen).
    joinPending_ = room_ == nullptr;
    // With a room present the join goes out now; otherwise joinPending_ makes SetRoom send it once
    // the connection arrives.
    if (room_) room_->JoinRoom();
    else spdlog::info("{}::online table, waiting for the room connection", kLog);
}

// Starts a local game in timed steps: after 0.2 seconds the seats are filled, the source is built
// and the start is shown, and 3.5 seconds later the first turn is requested. The order matters,
// since the source reads seat colours and GameStartAnimation starts that source.
engine::Routine LGameController::InitLocalGame() {
    spdlog::info("{}::::InitGame", kLog);
    std::vector<app::LPlayerData> players;
    if (recordPlayers_) players = *recordPlayers_;
    else if (game::GameServices::PreferencesPresent("the players"))
        players = app::PreferenceManager::GetPlayersGameData().value_or(std::vector<app::LPlayerData>{});
    co_await engine::Wait(0.2f);
    SetPlayersData(players);
    MakeLocalSource(players);
    HideWaitingToast();
    GameStartAnimation();
    co_await engine::Wait(3.5f);
    // No turn is current until the source answers GetPlayerTurn; OnTurnStarted fills this again.
    CurrentTurn.reset();
    GetPlayerTurn();
}

void LGameController::SetDefaultPlayer() {
    for (LPlayerController* seat : Players) seat->SetActivePanel(false);
}

void LGameController::SetGameMaxPlayers(int MaxPlayer) {
    LBaseGameController::SetGameMaxPlayers(MaxPlayer);
    // GamePlayers is the leading part of Players, never longer than the seats that exist. With
    // four seats, a maximum of 2 takes the first two and a maximum of 6 takes all four.
    GamePlayers.assign(Players.begin(), Players.begin() + std::min<std::size_t>(Players.size(), MaxPlayer));
}

// Applies the table's settings to the label and the seats. The skip limit and pin index reach
// GamePlayers alone, so SetGameMaxPlayers must have filled that list first.
void LGameController::SetTableStructure(const app::TableInfoModel& data) {
    tableInfo = data;
    if (TxtGameMode) {
        switch (data.gameMode) {
            case app::GameMode::CLASSIC: TxtGameMode->SetText("Game Mode: Classic"); break;
            case app::GameMode::QUICK: TxtGameMode->SetText("Game Mode: 1 Goti"); break;
            case app::GameMode::TWOGOTI: TxtGameMode->SetText("Game Mode: 2 Goti"); break;
        }
    }
    for (LPlayerController* seat : GamePlayers) {
        seat->SetMaxSkipTurn(data.MaxTurnSkip);
        seat->SetIsEnablePinIndex(data.IsEnablePinIndex);
    }
}

// StartGame branches on this and IsOnlineGame; a game type accepted by neither gets no source of
// turns there.
bool LGameController::IsLocalGame() const {
    return tableInfo.gameType == GameType::COMPUTER || tableInfo.gameType == GameType::LOCAL;
}

bool LGameController::IsOnlineGame() const {
    return tableInfo.gameType == GameType::ONLINE || tableInfo.gameType == GameType::PRIVATE;
}

void LGameController::SetMenuButton(bool on) {
    if (BtnMenu) BtnMenu->SetActive(on);
}

void LGameController::SetActiveAutoDiceRoll(bool on) {
    if (toggleAutoDiceRoll) toggleAutoDiceRoll->SetActive(on);
}

// ---- seats --------------------------------------------------------------------------

void LGameController::SetPlayerPosition(const std::vector<PlayerPositionModel>& list) {
    for (const auto& entry : list) {
        // Pos serves both as the index into Players and as the seat number it is given. Entries
        // outside the list are skipped without a message.
        if (entry.Pos < 0 || entry.Pos >= static_cast<int>(Players.size())) continue;
        Players[static_cast<std::size_t>(entry.Pos)]->SetPosition(entry.Pos);
        Players[static_cast<std::size_t>(entry.Pos)]->SetActivePanel(true);
    }
    if (IsOnlineGame()) {
        // The room sends its seat list again as seats fill, also after the players: a seat that holds
        // a player keeps it, and the board stays turned towards the device's own seat.
        const LPlayerController* me = GetMePlayer();
        // The board is laid out from the device's own seat, or from seat 0 while the device has
        // none. Passing true puts the panels in place at once, without animation.
        SetPlayersTransformPosition(me ? me->Position() : 0, true);
        for (LPlayerController* seat : Players)
            if (!seat->IsPlayer()) seat->SetAsDefault();
        return;
    }
    // A local game starts from empty seats, so every seat is cleared here, whereas the online
    // branch above spares those that hold a player.
    SetPlayersTransformPosition(0, true);
    for (LPlayerController* seat : Players) seat->SetAsDefault();
}

void LGameController::SetPlayersTransformPosition(int DefaultPosition, bool IsDefaultSetup) {
    // A placement still running would go on setting panels for the old order, so it is stopped
    // before a new one starts.
    if (transformRoutine_.IsRunning()) transformRoutine_.Stop();
    // Seats without a position (below 0) take no slot. OrderSeatsForSlots turns the remaining
    // numbers into slot order starting from DefaultPosition, and ordered[i] then belongs to slot
    // i.
    std::vector<int> positions;
    for (const LPlayerController* seat : Players)
        if (seat->Position() >= 0) positions.push_back(seat->Position());
    std::vector<LPlayerController*> ordered;
    for (int pos : pellino::rules::OrderSeatsForSlots(positions, DefaultPosition))
        for (LPlayerController* seat : Players)
            if (seat->Position() == pos) ordered.push_back(seat);
    // The seat's home area is known at once; only the panels take the slot's time to move.
    for (std::size_t i = 0; i < ordered.size() && i < PlayerPositionTransform.size(); ++i)
        ordered[i]->SetHomePosition(PlayerPositionTransform[i]->Index());
    // First-time setup uses time 0, which places the parts directly; later changes slide over 0.1
    // seconds.
    transformRoutine_ =
        StartRoutine(SetPlayerTransformPosition(ordered, PlayerPositionTransform, IsDefaultSetup ? 0.0f : 0.1f));
}

engine::Routine LGameController::SetPlayerTransformPosition(std::vector<LPlayerController*> players,
                                                            std::vector<LPlayerPositionController*> slots,
                                                            float AnimateSpeed) {
    // Moves one part to its slot. Running tweens are killed first even when the part is placed
    // directly, because an older move would otherwise carry it away again. Missing parts are
    // skipped.
    auto place = [AnimateSpeed](engine::Node* part, engine::Vec2 world) {
        if (!part) return;
        engine::TweenManager::Instance().KillTweensOf(*part);
        if (AnimateSpeed <= 0.0f) part->SetWorldPosition(world);
        else Tween::MoveWorld(*part, world, AnimateSpeed);
    };
    for (std::size_t i = 0; i < players.size() && i < slots.size(); ++i) {
        LPlayerController& seat = *players[i];
        const LPlayerPositionController& slot = *slots[i];
        place(seat.ProfilePanel, slot.GetPosition());
        place(seat.DicePanel, slot.GetDicePanelPosition());
        place(seat.diceController, slot.GetDicePosition());
        place(seat.DiceNumberPanel, slot.GetDiceNumberPanelPosition());
        place(seat.ReadyPanel, slot.GetReadyPanelPosition());
        place(seat.SkipTurnPanel, slot.GetSkipTurnPanelPosition());
        GameUiBridge::PlaceHand(seat, slot.GetNumbersAlign() == NumbersAlign::LEFT, slot.GetHandIconPosition(),
                                slot.GetHandIconAnimPosition());
        seat.chatPanel = slot.GetChatPanelPosition();
        seat.SetHomePosition(slot.Index());
    }
    co_return;
}

void LGameController::ResetAllPlayer() {
    for (LPlayerController* seat : GamePlayers) seat->SetAsDefault();
}

// Clears seats that hold no player, including any leftover mark as the device's own. SetPlayerData
// calls it once the device's own seat is known.
void LGameController::SetPlayerAsEmptyOrTakeSeat() {
    for (LPlayerController* seat : GamePlayers) {
        if (seat->IsPlayer()) continue;
        seat->SetIsMine(false);
        seat->SetIsPlaying(false);
        seat->SetAsDefault();
    }
}

void LGameController::SetPlayersData(std::vector<app::LPlayerData> list) {
    const std::string me = UserProfile.UserId.value_or("");
    auto mine = std::find_if(list.begin(), list.end(), [&](const app::LPlayerData& d) { return d.UserId.value_or("") == me; });
    // The device's own record is moved to the front and the others keep their order: A, B, me, D
    // becomes me, A, B, D. Handling the own seat gives all seats new home positions, so records
    // handled before it would use the wrong panel, colour and path.
    if (!me.empty() && mine != list.end()) std::rotate(list.begin(), mine, mine + 1);
    // The paths are emptied before SetPlayerData puts pawns on them again from the records.
    for (HomePanel* home : homePanels) home->ResetPath();
    if (IsOnlineGame()) {
        // The server lists every seat still taken: one it no longer lists was left.
        for (LPlayerController* seat : GamePlayers) {
            if (!seat->IsPlayer()) continue;
            // User and position must both match. A player listed at another seat therefore counts
            // as gone from this one, and the old seat is cleared before the new one is filled.
            const bool listed = std::any_of(list.begin(), list.end(), [&](const app::LPlayerData& d) {
                return d.UserId.value_or("") == seat->UserId() && d.Pos == seat->Position();
            });
            if (listed) continue;
            seat->SetAsDefault();
            for (Pawn* pawn : seat->Pawns) {
                pawn->Reset();
                pawn->SetAsActive(false);
            }
        }
    }
    for (const auto& data : list) SetPlayerData(data);
    // The highest rank given so far is worked out afresh from the records: ranks 0, 1, 2, 0 give
    // 2, and no winners gives 0.
    GameWinRank = 0;
    for (const auto& data : list) GameWinRank = std::max(GameWinRank, data.WinRank);
    if (IsOnlineGame()) {
        EnsureRoomSource();
        // The mirror needs the same seats as the screen. It becomes the source just when none is
        // set, so a source chosen earlier stays in place.
        roomSource_->SetPlayers(list, tableInfo);
        if (!source_) SetSource(roomSource_.get());
    }
    // SetPawnPosition pins pawns to cells from move callbacks, so the drawing order is put right a
    // second later, not in this call.
    Invoke("SortAllPawnOnBoard", 1.0f, [this] { SortAllPawnOnBoard(); });
}

// Fills one seat from its record: identity, colours, home panel, pawns and rank. For the device's
// own player it also turns the board, which is why SetPlayersData sends that record first.
void LGameController::SetPlayerData(const app::LPlayerData& data) {
    // Pos indexes Players, so anything outside 0 to 3 or beyond the list is logged and dropped
    // before it is used.
    if (data.Pos < 0 || data.Pos > 3 || data.Pos >= static_cast<int>(Players.size())) {
        spdlog::warn("{}::invalid:::Player Position::::Data \n{}", kLog, app::ToJson(data));
        return;
    }
    LPlayerController& seat = *Players[static_cast<std::size_t>(data.Pos)];
    seat.SetData(data);
    // An empty user id never counts as the device's own. Otherwise an empty seat would match a
    // device that has no user id.
    const bool mine = !seat.UserId().empty() && seat.UserId() == UserProfile.UserId.value_or("");
    seat.SetIsMine(mine);
    if (seat.BtnProfile) {
        seat.BtnProfile->OnClick.RemoveAllListeners();
        // The click may come much later, so the listener holds a handle and tests it instead of
        // keeping a bare pointer to the seat.
        auto handle = seat.GetHandleAs<LPlayerController>();
        seat.BtnProfile->OnClick.AddListener([this, handle] {
            if (handle) OnClickPlayer(*handle);
        });
    }
    if (mine) {
        if (IsOnlineGame() && data.state == PlayerState::ACTIVE) {
            ShowChatButton();
            if (EvenOddPanel) EvenOddPanel->SetActive(tableInfo.IsEvenOddEnable);
            SetEvenOddStatus(data.EOCount);
        }
        // This updates HomePosition for the seats at once, although the panels slide. The lines
        // below depend on that, as they read the new home position straight away.
        SetPlayersTransformPosition(data.Pos, false);
        SetPlayerAsEmptyOrTakeSeat();
    }
    // Colour, panel and path follow the home position on the turned board, not the seat number in
    // the record. The two differ whenever the board is turned.
    const int home = seat.HomePosition();
    if (home >= 0 && home < static_cast<int>(BoardColorIndexList.size())) {
        const auto color = static_cast<app::PinColor>(BoardColorIndexList[static_cast<std::size_t>(home)]);
        seat.SetPlayerColor(color);
        seat.SetPawnColor(color);
        seat.SetDicePanelColor(LBaseGameController::GetColor(color));
    }
    if (HomePanel* panel = GetHomePanel(home)) {
        const std::string name = data.Name.value_or("");
        panel->SetName(app::Extensions::FitName(name, 10));
        panel->Reset();
        SetPawnPosition(seat, data.PawnData, panel->Path);
    }
    // Rank 0 is ignored by SetWinRank, so this can be called for players who have not finished.
    SetWinRank(PlayerRankModel{seat.UserId(), data.WinRank});
}

// Empties a seat whose player stands up or is removed. The screen is cleared first and the source
// is told last, because its answer may start another player's turn.
void LGameController::StandUpPlayerResponse(const PlayerInfoModel& data) {
    if (data.Pos < 0 || data.Pos >= static_cast<int>(Players.size())) return;
    LPlayerController& seat = *Players[static_cast<std::size_t>(data.Pos)];
    if (seat.IsMine()) {
        if (BtnChat) BtnChat->SetActive(false);
        SetActiveAutoDiceRoll(false);
        if (toggleEven) toggleEven->SetInteractable(false);
        if (toggleOdd) toggleOdd->SetInteractable(false);
    }
    // Read now because SetState below makes the seat inactive, and the home panel shows a departed
    // player differently from a seat that was not in play.
    const bool wasActive = seat.State() == PlayerState::ACTIVE && seat.IsPlayer();
    if (HomePanel* home = GetHomePanel(seat.HomePosition())) {
        if (wasActive) home->SetAsExitPlayer();
        else home->SetName(std::string());
    }
    const std::vector<Cell*>* path = GetPath(seat.HomePosition());
    // A roll still scheduled or spinning must not finish for a seat that no longer has a player.
    seat.CancelInvoke("AutoDiceRoll");
    if (seat.diceController) seat.diceController->StopRoll();
    seat.SetAsDefault();
    seat.SetState(PlayerState::INACTIVE);
    for (Pawn* pawn : seat.Pawns) {
        // The position is read before Reset, while it still names the cell to leave. Without the
        // removal the cell would go on counting a pawn that is no longer shown. Positions outside
        // the path have no cell to leave.
        const int pos = pawn->Position();
        if (path && pos >= 0 && pos < static_cast<int>(path->size())) (*path)[static_cast<std::size_t>(pos)]->RemovePinToTile(pawn);
        pawn->SetAsDefault(false);
        pawn->Reset();
        pawn->SetAsActive(false);
    }
    // A vacated seat gets no more turns; the source says whether the game goes on with the next player.
    if (source_ && (IsLocalGame() || OnRoomTable()) && !gameOver_) source_->Leave(data.Pos);
}

// Three ways out, tried in order: the OnLeaveGame hook if one is set, the room's own leave request
// online, and otherwise loading the lobby directly.
void LGameController::LeavePlayerResponse() {
    if (BtnReady) BtnReady->SetShown(false);
    if (OnLeaveGame) {
        OnLeaveGame();
        return;
    }
    // Online the room is left first ("Exit To Lobby"), then the lobby loads.
    if (IsOnlineGame() && room_) {
        room_->LeaveRoomAndLoadLobby();
        return;
    }
    GameUiBridge::LoadLobby();
}

void LGameController::OnClickPlayer(LPlayerController& player) {
    // Only online and private games have a player dialog.
    OpenPlayerDialog(player);
}

// Chat bubbles hang on the seat's home panel, with the base class's anchor when there is no such
// panel.
engine::Node* LGameController::ChatBubbleAnchor(const LPlayerController& seat) const {
    if (HomePanel* home = GetHomePanel(seat.HomePosition())) return home;
    return LBaseGameController::ChatBubbleAnchor(seat);
}

void LGameController::GameRules() { GameUiBridge::OpenGameRules(*this); }

std::string LGameController::DeviceUserId() const { return UserProfile.UserId.value_or(""); }

void LGameController::GameStartAnimation() {
    HideWaitingToast();
    HidePrivateRoomInfo();
    // IsTokenSet means SetPawnPosition has already placed pawns from records. Skipping this block
    // then keeps restored positions from being sent back to the start.
    if (!IsTokenSet) {
        for (LPlayerController* seat : GetPlayers()) {
            seat->SetState(PlayerState::ACTIVE);
            if (IsLocalGame()) seat->SetActiveSkipTurnOption(false);
        }
        // Works through the active seats, so the states have to be set in the loop before it.
        SetPawnDefaultPosition();
    }
    GameSound::Play(AUDIO::GAME_START_BEEP);
    ShowStartCountdown(true);
    if (IsOnlineGame() && GetMePlayer()) ShowOnlineControls();
    // The source starts after the pawns and controls are ready. For a local game it must already
    // have been made, which InitLocalGame sees to.
    if (source_) source_->Start();
}

void LGameController::ShowOnlineControls() {
    ShowChatButton();
    if (EvenOddPanel) EvenOddPanel->SetActive(tableInfo.IsEvenOddEnable);
    if (BtnReady) BtnReady->SetShown(false);
    for (LPlayerController* seat : GamePlayers) seat->SetAsReady(false);
}

// ---- board --------------------------------------------------------------------------

std::vector<int> LGameController::GetBoardColorOrder(app::PinColor ColorIndex) const {
    const auto order = pellino::rules::GetBoardColorOrder(static_cast<int>(ColorIndex));
    return {order.begin(), order.end()};
}

void LGameController::SetBoardUI(app::PinColor defaultColor, GameType gameType) {
    // Entry k is the colour of home panel k. SetPlayerData reads the same list later to recolour
    // each seat by its home position, so the list has to be filled before any player is placed.
    BoardColorIndexList = GetBoardColorOrder(defaultColor);
    for (std::size_t k = 0; k < homePanels.size() && k < BoardColorIndexList.size(); ++k) {
        homePanels[k]->SetName(std::string());
        homePanels[k]->SetColor(static_cast<app::PinColor>(BoardColorIndexList[k]));
        homePanels[k]->ResetWinPanel();
    }
    for (LPlayerController* seat : Players) {
        const int pos = seat->Position();
        if (pos < 0 || pos >= static_cast<int>(BoardColorIndexList.size())) continue;
        const auto color = static_cast<app::PinColor>(BoardColorIndexList[static_cast<std::size_t>(pos)]);
        seat->SetPlayerColor(color);
        seat->SetPawnColor(color);
        seat->SetDicePanelColor(LBaseGameController::GetColor(color));
    }
    // Pass-and-play: the players across the table read their names the right way up.
    const float angle = gameType == GameType::LOCAL ? 180.0f : 0.0f;
    // Home panels 1 and 2 are the ones turned. The angle is 0 for other game types, so this also
    // undoes the rotation left by an earlier local game.
    for (int k : {1, 2})
        if (HomePanel* home = GetHomePanel(k)) home->SetNameRotation(angle);
    for (LPlayerController* seat : Players)
        if (seat->Position() == 1 || seat->Position() == 2) seat->SetProfileRotation(angle);
}

// Looks up a panel by home position. An empty list is logged as an error, while a position outside
// the list quietly gives null, so callers test the result.
HomePanel* LGameController::GetHomePanel(int position) const {
    if (homePanels.empty()) {
        spdlog::error("{}::HomePanel Is Empty", kLog);
        return nullptr;
    }
    if (position < 0 || position >= static_cast<int>(homePanels.size())) return nullptr;
    return homePanels[static_cast<std::size_t>(position)];
}

const std::vector<HomePanel*>* LGameController::GetAllHomePanel() const {
    if (homePanels.empty()) {
        spdlog::error("{}::HomePanel Is Empty", kLog);
        return nullptr;
    }
    return &homePanels;
}

// The pointer leads to the panel's own path, not a copy, and is null where there is no panel. Cell
// positions differ per home, so pass the owner's home position and not the seat number.
const std::vector<Cell*>* LGameController::GetPath(int position) const {
    HomePanel* home = GetHomePanel(position);
    return home ? &home->GetPath() : nullptr;
}

// Lists the pawns on the board in drawing order, without those PawnDrawOrder leaves out. It gives
// each pawn a rank, or a negative value for none, and this turns ranks into a list: ranks -1, 1,
// 0, -1 become Pawns[2], Pawns[1].
std::vector<Pawn*> LGameController::BoardOrder() const {
    std::vector<DrawKey> keys;
    for (const Pawn* p : Pawns) keys.push_back({p->Position(), p->SortIndexOnBoard(), p->SortIndexOnCell()});
    const auto order = PawnDrawOrder(keys);
    std::vector<Pawn*> out;
    int count = 0;
    // The list's length is the highest rank plus one. With no ranked pawn it stays 0 and the
    // result is empty.
    for (int o : order) count = std::max(count, o + 1);
    // Places are filled with null first, so a rank without a pawn would show as null;
    // SortAllPawnOnBoard checks for that.
    out.assign(static_cast<std::size_t>(count), nullptr);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] >= 0) out[static_cast<std::size_t>(order[i])] = Pawns[i];
    return out;
}

// Puts a single pawn at its place in the layer without touching the others, as needed after each
// step of a walk. With 16 pawns of which 3 are ranked, homeCount is 13 and the pawn with rank 1
// gets sibling index 14. A pawn without a rank is left alone.
void LGameController::SortPawnOnBoard(Pawn& pawn) {
    const auto order = BoardOrder();
    // Pawns at home stay first in the layer; the board pawns follow in draw order.
    const int homeCount = static_cast<int>(Pawns.size() - order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == &pawn) pawn.SetSiblingIndex(homeCount + static_cast<int>(i));
}

// Moves each ranked pawn to the end of the layer in turn, so the last in the order is drawn on
// top. It also closes a sync by clearing the mark set by PlaceSyncedPawns and hiding the loader.
void LGameController::SortAllPawnOnBoard() {
    const auto order = BoardOrder();
    for (Pawn* p : order)
        if (p) p->SetAsLastSibling();
    placedSinceSync_ = false;
    if (SyncLoader) SyncLoader->SetActive(false);
}

// ---- pawns ----------------------------------------------------------------------------

void LGameController::MovePawn(LPlayerController& player, Pawn& pawn, int sourcePosition, int targetPosition,
                               const std::vector<Cell*>& path) {
    // Walks one cell per call. When a step lands, its callback calls this again with the next
    // cell, until the source has passed the target. A pawn on 5 going to 8 starts with 6 and 8,
    // steps to 6, 7 and 8, and the call with 9 and 8 ends in OnMoveDone for cell 8.
    const engine::Color color = app::ApplicationManager::GetColor(player.PlayerColor());
    // The callbacks run after this call has returned, when a node may be gone. They hold handles
    // and stop if one is empty.
    auto self = GetHandleAs<LGameController>();
    auto seat = player.GetHandleAs<LPlayerController>();
    auto handle = pawn.GetHandleAs<Pawn>();
    // Leaving home is a single step onto the first path cell, whatever source and target say. It
    // goes to OnMoveDone directly instead of continuing the walk.
    if (pawn.Position() == rules::HomePosition) {
        if (path.empty() || !path[0]) return;
        Cell* cell = path[0];
        auto cellHandle = cell->GetHandleAs<Cell>();
        GameSound::Play(AUDIO::OPEN_PAWN);
        pawn.Move(*cell, moveDelay, false, [self, seat, handle, cellHandle, color] {
            if (!self || !seat || !handle || !cellHandle) return;
            handle->SetPosition(0);
            cellHandle->Blink(color);
            handle->SetIsSafe(cellHandle->isSafe);
            self->SortPawnOnBoard(*handle);
            self->OnMoveDone(*seat, *handle, *cellHandle);
        });
        return;
    }
    // The walk is complete. OnMoveDone gets the target cell; a target outside the path or without
    // a cell ends here without it.
    if (targetPosition < sourcePosition) {
        if (targetPosition >= 0 && targetPosition < static_cast<int>(path.size()) && path[static_cast<std::size_t>(targetPosition)])
            OnMoveDone(player, pawn, *path[static_cast<std::size_t>(targetPosition)]);
        return;
    }
    if (sourcePosition < 0 || sourcePosition >= static_cast<int>(path.size()) || !path[static_cast<std::size_t>(sourcePosition)])
        return;
    Cell* cell = path[static_cast<std::size_t>(sourcePosition)];
    auto cellHandle = cell->GetHandleAs<Cell>();
    // The path is captured by value, so every later step has a list that does not depend on the
    // caller's.
    pawn.Move(*cell, moveDelay, true, [self, seat, handle, cellHandle, color, sourcePosition, targetPosition, path] {
        if (!self || !seat || !handle || !cellHandle) return;
        GameSound::Play(AUDIO::MOVE_PAWN);
        // The position is the index of the reached cell in this path. It is updated at every step,
        // so the sort that follows draws the pawn where it stands now.
        const auto it = std::find(path.begin(), path.end(), cellHandle.Get());
        handle->SetPosition(static_cast<int>(it - path.begin()));
        cellHandle->Blink(color);
        handle->SetIsSafe(cellHandle->isSafe);
        self->SortPawnOnBoard(*handle);
        self->MovePawn(*seat, *handle, sourcePosition + 1, targetPosition, path);
    });
}

void LGameController::SetPawnPosition(LPlayerController& player, const std::vector<app::LPawnDataModel>& dataList,
                                      const std::vector<Cell*>& path) {
    // Places a seat's pawns from its records, without a walk. Here Index is the place in the
    // seat's pawn list, and records outside it are skipped.
    HomePanel* home = GetHomePanel(player.HomePosition());
    for (const auto& record : dataList) {
        if (record.Index < 0 || record.Index >= static_cast<int>(player.Pawns.size())) continue;
        Pawn& pawn = *player.Pawns[static_cast<std::size_t>(record.Index)];
        pawn.SetUserId(player.UserId());
        // Pawns of a seat that is not active get their user id and nothing more.
        if (player.State() != PlayerState::ACTIVE) continue;
        // Tells GameStartAnimation that pawns are already placed, so it leaves them where they
        // are.
        IsTokenSet = true;
        if (record.Position == rules::HomePosition) {
            // A time of 0 puts the pawn on its home spot at once. Without a spot for this pawn's
            // ID it is not moved.
            if (home)
                if (auto spot = home->GetPawnPosition(pawn.ID())) pawn.GlideTo(pawn.ToParentSpace(*spot), 0.0f, {});
            pawn.SetAsDefault(false);
            continue;
        }
        pawn.SetAsDefault(false);
        pawn.SetPosition(record.Position);
        // The position is kept even when the path has no cell for it; just the move onto a cell is
        // left out.
        if (record.Position >= static_cast<int>(path.size()) || !path[static_cast<std::size_t>(record.Position)]) continue;
        Cell& cell = *path[static_cast<std::size_t>(record.Position)];
        if (record.Position == rules::TotalPosition) pawn.SetIsWin(true);
        auto handle = pawn.GetHandleAs<Pawn>();
        auto cellHandle = cell.GetHandleAs<Cell>();
        auto self = GetHandleAs<LGameController>();
        pawn.Move(cell, 0.0f, false, [self, handle, cellHandle] {
            if (!self || !handle || !cellHandle) return;
            handle->SetIsSafe(cellHandle->isSafe);
            cellHandle->AddPinToTile(*handle);
        });
    }
}

// Puts the pawns of active seats on their home spots at once. Other seats are left untouched, so
// states must be set before this is called.
void LGameController::SetPawnDefaultPosition() {
    for (LPlayerController* seat : GetActivePlayers()) {
        HomePanel* home = GetHomePanel(seat->HomePosition());
        for (Pawn* pawn : seat->Pawns) {
            if (home)
                if (auto spot = home->GetPawnPosition(pawn->ID())) pawn->GlideTo(pawn->ToParentSpace(*spot), 0.0f, {});
            pawn->SetAsDefault(false);
        }
    }
}

// Withdraws the offer FindMoveablePawn made, by resetting those pawns of the seat that are still
// enabled. The others keep their state.
void LGameController::ResetEnabledPawn(LPlayerController& player) {
    spdlog::debug("{}::::ResetEnabledPawn:::::{}", kLog, player.PlayerName());
    for (Pawn* p : player.Pawns)
        if (p->IsEnable()) p->Reset();
}

void LGameController::BitePawn(LPlayerController& owner, Pawn& pawn, const std::vector<Cell*>& path, engine::Vec2 home) {
    (void)owner;
    GameSound::Play(AUDIO::BITE_PAWN);
    const int i = pawn.Position();
    // The time per step is biteDelay divided by the number of steps, so the way back takes about
    // biteDelay however far it is. From position 10 there are ten steps, cells 9 down to 0, each a
    // tenth of biteDelay. The test for 0 avoids a division by zero.
    const float speed = i > 0 ? biteDelay / static_cast<float>(i) : biteDelay;
    // The pawn leaves its cell before it starts back, so the cell no longer counts it.
    if (i >= 0 && i < static_cast<int>(path.size()) && path[static_cast<std::size_t>(i)])
        path[static_cast<std::size_t>(i)]->RemovePinToTile(&pawn);
    Tween::Scale(pawn, Pawn::HomeScale, 0.1f);
    WalkBack(pawn, i - 1, home, path, speed);
}

void LGameController::WalkBack(Pawn& pawn, int sourcePosition, engine::Vec2 home, const std::vector<Cell*>& path,
                               float speed) {
    // Walks back one cell per call, each landing calling again with the cell before. Falling below
    // 0 ends the chain.
    if (sourcePosition < 0) return;
    if (sourcePosition >= static_cast<int>(path.size()) || !path[static_cast<std::size_t>(sourcePosition)]) return;
    auto self = GetHandleAs<LGameController>();
    auto handle = pawn.GetHandleAs<Pawn>();
    // On the first cell the last glide is scheduled as well. It is registered under a name so that
    // PlaceSyncedPawns can cancel it if a sync places the pawn elsewhere first.
    if (sourcePosition == 0) {
        // The glide home takes over from the last step.
        pawn.Invoke("GlideHome", LPlayerController::HomeGlideDelay, [handle, home] {
            if (!handle) return;
            Tween::MoveWorld(*handle, home, LPlayerController::HomeGlideTime).OnComplete([handle] {
                if (handle) handle->SetAsDefault(false);
            });
        });
    }
    Cell& cell = *path[static_cast<std::size_t>(sourcePosition)];
    pawn.GlideTo(cell.Position(), speed, [self, handle, sourcePosition, home, path, speed] {
        if (self && handle) self->WalkBack(*handle, sourcePosition - 1, home, path, speed);
    });
}

// ---- dice ----------------------------------------------------------------------------

void LGameController::OnPlayerDiceRolled(const DiceRollData& data) {
    // Called when a seat's dice comes to rest: it clears the turn prompts and passes the number to
    // the source. What happens next is decided there and comes back through OnRolled.
    spdlog::debug("{}::OnPlayerDiceRolled:::UserId:::{}:DiceNumber::{}", kLog, data.UserId, data.DiceNumber);
    SetYourTurnPanel(false);
    if (diceNumberMasterPanel) diceNumberMasterPanel->SetActivePanel(false);
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat || !source_) return;
    // The device's own dice has shown this turn's roll; the server's answer need not play it again.
    if (seat->IsMine()) {
        // Turn and number are noted before Roll is called, so OnRolled can compare them even if
        // the source answers within that call.
        ownRollTurn_ = turnCount_;
        ownRolledNumber_ = data.DiceNumber;
    }
    if (IsOnlineGame() && diceNumberMasterPanel) diceNumberMasterPanel->SetActive(false);
    source_->Roll(seat->Position(), data.DiceNumber);
}

// Stores how many even/odd choices are left. With none left both toggles are locked, and
// EnableEvenOddOption offers a purchase just when the count is 0.
void LGameController::SetEvenOddStatus(int count) {
    EvenOddCount = count;
    if (txtEvenOddStatus) txtEvenOddStatus->SetText(std::to_string(count) + " Left");
    if (toggleEven) toggleEven->SetInteractable(count > 0);
    if (toggleOdd) toggleOdd->SetInteractable(count > 0);
}

void LGameController::SetActiveEvenOddPabel(bool on) {
    // With no choices left nothing changes here, so a new turn cannot unlock the toggles that
    // SetEvenOddStatus locked.
    if (EvenOddCount <= 0) return;
    for (engine::Toggle* t : {toggleEven, toggleOdd}) {
        if (!t) continue;
        t->SetInteractable(on);
        // Cleared without notifying, so locking the toggles after a roll does not send the room a
        // new choice.
        if (!on) t->SetIsOnWithoutNotify(false);
    }
}

// ---- what the source reports ----------------------------------------------------------------

void LGameController::OnTurnStarted(const table::TurnStarted& turn) {
    // Turns the source's report into the model that PresentTurn shows. SetTimer is true because
    // this is a full turn; online, SetPlayerTurn treats a model without it as a mere change of
    // number.
    LTurnModel m;
    m.UserId = turn.UserId;
    m.Pos = turn.Seat;
    m.DiceNumber = turn.DiceNumber;
    m.SetTimer = true;
    m.TableActionTime = turn.TotalTime;
    m.ActionTime = turn.RemainingTime;
    CurrentTurn = m;
    CurrentTurnPos = turn.Seat;
    SetMenuButton(true);
    PresentTurn(m);
}

// Shows a roll the source has accepted. Online the dice may have to play first and the server
// decides what follows; on the device the controller asks for the next turn itself when the roll
// allows no move.
void LGameController::OnRolled(const table::RollResult& roll) {
    LPlayerController* seat = GetPlayer("", roll.Seat);
    if (!seat) return;
    if (IsOnlineGame()) {
        // The server's roll shows at its seat (the device's own dice has shown it already when it was
        // tapped); then the device's player picks a pawn. The server passes a turn with nothing to move.
        auto handle = seat->GetHandleAs<LPlayerController>();
        auto self = GetHandleAs<LGameController>();
        auto after = [self, handle, roll] {
            if (!self || !handle) return;
            if (handle->IsMine()) self->SetActiveEvenOddPabel(false);
            if (roll.AwaitsChoice) self->FindMoveablePawn(*handle, roll.Dice);
        };
        // Both turn and number must match. If the server reports another number than the device's
        // dice showed, the dice rolls again to show the server's.
        const bool shown = seat->IsMine() && ownRollTurn_ == turnCount_ && ownRolledNumber_ == roll.Dice;
        if (shown || !seat->diceController) {
            after();
            return;
        }
        // Dice still spinning at any seat are stopped, so just the reported roll plays. The pawn
        // choice waits for its end, as after is called when this roll finishes.
        for (LPlayerController* other : GamePlayers)
            if (other->diceController) other->diceController->StopRoll();
        seat->diceController->StopRoll();
        seat->StartRoutine(seat->diceController->Roll(roll.Dice, [after](int) { after(); }));
        return;
    }
    // Three sixes, or no pawn that can move, end the turn without a choice. The half second leaves
    // the number visible before the next turn is requested.
    if (roll.ThreeSixes || roll.Movable.empty()) {
        ScheduleGetPlayerTurn(0.5f);
        return;
    }
    if (roll.AwaitsChoice) FindMoveablePawn(*seat, roll.Dice);
    // Otherwise the source moves by itself and reports the move next.
}

// Offers the pawns that may move. It can be called late, after a dice animation or a walk, so it
// first checks that the match still waits for this seat's move; an offer that is out of date is
// dropped.
void LGameController::FindMoveablePawn(LPlayerController& player, int DiceNumber) {
    const rules::LudoMatch* match = Match();
    if (!match || match->CurrentSeat() != player.Position() || match->Phase() != rules::MatchPhase::WaitingMove) return;
    const rules::MatchSeat* ruled = match->Seat(player.Position());
    if (!ruled) return;
    // Online the room's moves can still be walking: the offer waits for the board to show them.
    if (IsOnlineGame() && IsWalking()) {
        // There is room for one waiting offer, and a later one replaces it. OnMoveDone takes it up
        // again when no queued move or result goes first.
        pendingOffer_ = std::make_pair(player.Position(), DiceNumber);
        return;
    }
    // The movable pawns are offered; the chosen one goes to the source.
    for (int id : rules::MovablePawns(ruled->Pawns, match->PendingDice())) {
        // Which pawns are listed depends on the match's own pending dice. DiceNumber is merely
        // handed to the click handler, which logs it.
        Pawn* p = ById(player.Pawns, id);
        if (!p) continue;
        // An offered pawn on the board is shown at full scale. Those not chosen shrink back to
        // their rest scale in OnMoved.
        if (p->Position() != rules::HomePosition) p->SetScale(1.0f);
        p->SetAsEnable([this, DiceNumber](Pawn& chosen) { OnPawnClick(chosen, DiceNumber); });
    }
}

void LGameController::OnPawnClick(Pawn& pawn, int DiceNumber) {
    spdlog::debug("{}::OnPawnClick UserId::{}::PawnID::{}:::CurrentPosition::{}:::DiceNumber::{}", kLog,
                  pawn.UserId(), pawn.ID(), pawn.Position(), DiceNumber);
    LPlayerController* seat = GetPlayer(pawn.UserId());
    if (!seat) return;
    // The other offered pawns are withdrawn before the move is sent, so a second tap cannot choose
    // again in the same turn.
    ResetEnabledPawn(*seat);
    if (source_) source_->Move(seat->Position(), pawn.ID());
}

// Plays the source's suggestion through the same path as a tap, so both end in the same Move call.
// Without a suggestion nothing happens.
void LGameController::PlayAIMove(LPlayerController& player, int DiceNumber) {
    if (!source_) return;
    if (const auto pawn = source_->SuggestMove(player.Position()))
        if (Pawn* p = ById(player.Pawns, *pawn)) OnPawnClick(*p, DiceNumber);
}

void LGameController::SetMovePawnData(const PawnClickData& data) {
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat) return;
    // A choice from outside takes one of three ways: the source on this device, the mirror at a
    // room's table, or, online without such a table, a move built from the data and shown
    // directly.
    if (!IsOnlineGame()) {
        // On the device the choice is the source's to apply.
        if (source_) source_->Move(seat->Position(), data.Index);
        return;
    }
    // At a room's table the mirror makes the move (and checks it); it reports what to walk.
    if (OnRoomTable()) {
        roomSource_->OnServerMove(data);
        return;
    }
    Pawn* pawn = ById(seat->Pawns, data.Index);
    if (!pawn) return;
    table::MoveResult move;
    move.Seat = seat->Position();
    move.PawnId = data.Index;
    // The start is where the pawn stands on screen. Captures and rank stay at their defaults, so
    // this move sends no pawn home and gives no place.
    move.From = pawn->Position();
    move.To = data.ToPos;
    OnMoved(move);
}

// Starts showing a move the source has made. One move walks at a time: pendingMove_ marks it and
// keeps its captures and rank for OnMoveDone, and moves that arrive meanwhile are queued.
void LGameController::OnMoved(const table::MoveResult& move) {
    LPlayerController* seat = GetPlayer("", move.Seat);
    if (!seat) return;
    Pawn* pawn = ById(seat->Pawns, move.PawnId);
    if (!pawn) return;
    spdlog::debug("{}::MovePawn::{}::PawnID::{}:::From::{}:::To::{}", kLog, seat->PlayerName(), move.PawnId,
                  move.From, move.To);
    ResetEnabledPawn(*seat);
    const std::vector<Cell*>* path = GetPath(seat->HomePosition());
    if (!path || path->empty()) return;
    // The room does not wait for the screen: a move that comes while another walks waits its turn.
    if (pendingMove_) {
        queuedMoves_.push_back(move);
        return;
    }
    pendingMove_ = move;
    // The walk starts from the pawn's position on screen rather than from move.From, so it
    // continues from where the pawn is actually seen.
    const int from = pawn->Position();
    // The cell stops counting the pawn before it walks off; OnMoveDone adds it to the cell where
    // it lands.
    if (from != rules::HomePosition && from < static_cast<int>(path->size()))
        (*path)[static_cast<std::size_t>(from)]->RemovePinToTile(pawn);
    if (from != rules::HomePosition) Tween::Scale(*pawn, 1.0f, 0.1f);
    // The seat's other pawns on the board return to rest scale, as FindMoveablePawn may have
    // enlarged them for the offer.
    for (Pawn* other : seat->Pawns) {
        if (other == pawn || other->Position() == rules::HomePosition) continue;
        if (other->Scale().x != other->RestScale()) Tween::Scale(*other, other->RestScale(), 0.1f);
    }
    // The first cell to step on is the one after the current. For a pawn at home MovePawn ignores
    // this and goes to the first path cell.
    MovePawn(*seat, *pawn, from + 1, move.To, *path);
}

// Finishes a walk: it settles the pawn, shows rank and captures, and then releases what was
// waiting. The last part is what keeps a queue of online moves going.
void LGameController::OnMoveDone(LPlayerController& player, Pawn& pawn, Cell& cell) {
    spdlog::debug("{}::OnMoveDone::{}::PawnID::{}:::CurrentPosition::{}", kLog, player.PlayerName(), pawn.ID(),
                  pawn.Position());
    // The pawn joins its cell before the sort, because the drawing order reads each pawn's index
    // on its cell.
    cell.AddPinToTile(pawn);
    SortAllPawnOnBoard();
    // The move is copied and cleared before anything else, so OnMoved can start the next one below
    // instead of queuing it again. If a sync has voided the move, the default stands in, without
    // captures or rank.
    const table::MoveResult move = pendingMove_.value_or(table::MoveResult{});
    pendingMove_.reset();
    if (cell.type == CellType::WinBox) {
        GameSound::Play(AUDIO::PAWN_AT_WIN_BOX);
        pawn.SetIsWin(true);
        cell.Blink(app::ApplicationManager::GetColor(player.PlayerColor()));
    } else if (cell.type == CellType::Star) {
        GameSound::Play(AUDIO::SAFE_PLACE);
    }
    // A rank above 0 means this move gave the player a place. The turn is marked as won and the
    // seat's turn display is removed.
    if (move.Rank > 0) {
        if (CurrentTurn) CurrentTurn->IsWin = true;
        GameWinRank = std::max(GameWinRank, move.Rank);
        SetWinRank(PlayerRankModel{player.UserId(), move.Rank});
        player.HideTurn();
    }
    for (const table::CaptureResult& c : move.Captures) {
        LPlayerController* owner = GetPlayer("", c.Seat);
        if (!owner) continue;
        Pawn* victim = ById(owner->Pawns, c.PawnId);
        // Home and path belong to the captured pawn's owner, not to the player who moved, since
        // the way back follows the owner's own path.
        HomePanel* home = GetHomePanel(owner->HomePosition());
        const std::vector<Cell*>* ownerPath = GetPath(owner->HomePosition());
        if (!victim || !home || !ownerPath) continue;
        const auto spot = home->GetPawnPosition(victim->ID()).value_or(victim->WorldPosition());
        BitePawn(*owner, *victim, *ownerPath, spot);
    }
    // A local game asks for the next turn itself. After a capture it waits biteDelay, about the
    // time BitePawn takes for the way back. Online, the server sends the turn.
    if (source_ && !IsOnlineGame()) ScheduleGetPlayerTurn(move.Captures.empty() ? 0.1f : biteDelay);
    // One waiting item is released per finished walk: queued moves first, then the result, then
    // the pawn offer. A released move ends here again, so a result is not shown over moves still
    // to come.
    if (!queuedMoves_.empty()) {
        const table::MoveResult next = queuedMoves_.front();
        queuedMoves_.pop_front();
        OnMoved(next);
    } else if (pendingResult_) {
        // The rows are moved out and the field is cleared before SetWinner, which writes to that
        // same field.
        const std::vector<LWinningDataModel> rows = std::move(*pendingResult_);
        pendingResult_.reset();
        SetWinner(rows);
    } else if (pendingOffer_) {
        // The pair is copied before the reset, as FindMoveablePawn may store a new waiting offer.
        const auto [seatPos, dice] = *pendingOffer_;
        pendingOffer_.reset();
        if (LPlayerController* offered = GetPlayer("", seatPos)) FindMoveablePawn(*offered, dice);
    }
}

// Ends a turn that passed without a move. A local game requests the next turn after half a second;
// online just the seat's turn display is cleared, and the server's next turn is awaited.
void LGameController::OnSkipped(int seat) {
    pendingOffer_.reset();
    LPlayerController* s = GetPlayer("", seat);
    if (s) ResetEnabledPawn(*s);
    if (!IsOnlineGame()) {
        ScheduleGetPlayerTurn(0.5f);
        return;
    }
    if (!s) return;
    s->HideTurn();
    if (s->diceController) s->diceController->SetIsInteractable(false);
    if (HomePanel* home = GetHomePanel(s->HomePosition())) home->SetBlink(false);
    if (s->IsMine()) {
        SetYourTurnPanel(false);
        if (diceNumberMasterPanel) diceNumberMasterPanel->SetActive(false);
    }
}

void LGameController::OnSeatLeft(const table::SeatLeft& left) {
    // The turn the seat had pending is void: its roll and any offered pawn are dropped.
    if (LPlayerController* s = GetPlayer("", left.Seat)) {
        s->CancelInvoke("AutoDiceRoll");
        if (s->diceController) s->diceController->StopRoll();
    }
    if (IsOnlineGame()) return;
    // A seat that leaves out of turn does not disturb the running one, unless the source now says
    // the game is over. Otherwise the walk in progress is voided, so the next move is not queued
    // behind it, and a new turn is requested.
    if (left.WasOnTurn || (source_ && source_->IsGameOver())) {
        pendingMove_.reset();
        ScheduleGetPlayerTurn(0.5f);
    }
}

void LGameController::OnGameEnded(const std::vector<LWinningDataModel>& rows) {
    // The rows are copied so that pictures known at the seats can be filled in. A row whose player
    // has no seat keeps what the source gave it.
    std::vector<LWinningDataModel> shown = rows;
    for (auto& row : shown)
        if (const LPlayerController* seat = GetPlayer(row.UserId)) row.PicUrl = seat->ProfilePicUrl();
    SetWinner(shown);
}

// ---- winning ------------------------------------------------------------------------------

void LGameController::SetWinRank(const PlayerRankModel& data) {
    // Rank 0 stands for no place yet, so callers may pass it for any player without changing the
    // seat.
    if (data.Rank == 0) return;
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat) return;
    seat->SetState(PlayerState::WIN);
    seat->SetRank(data.Rank);
    if (HomePanel* home = GetHomePanel(seat->HomePosition())) home->SetRank(data.Rank);
}

// Ends the game on screen. Online it may come while pawns still walk; the rows then wait in
// pendingResult_, and OnMoveDone or SyncGameData calls this again with them, so the mirror is
// handed the same rows once more.
void LGameController::SetWinner(const std::vector<LWinningDataModel>& WinningDataList) {
    if (roomSource_ && IsOnlineGame()) roomSource_->OnServerResult(WinningDataList);
    pendingOffer_.reset();
    // The room sends the result right after the winning move: the board shows that move (and any
    // still queued) before the result covers it.
    if (IsOnlineGame() && IsWalking()) {
        pendingResult_ = WinningDataList;
        return;
    }
    pendingResult_.reset();
    // From here on GetPlayerTurn does nothing and a seat that leaves is no longer reported to the
    // source. A turn request already scheduled is cancelled by its name.
    gameOver_ = true;
    CancelInvoke("GetPlayerTurn");
    ResetActiveTurn();
    SetYourTurnPanel(false);
    if (diceNumberMasterPanel) diceNumberMasterPanel->SetActive(false);
    GameSound::Play(AUDIO::WIN_PLAYER);
    lastResults_ = WinningDataList;
    const bool local = IsLocalGame();
    // A local game has no hand id or table charge to show, so both are passed as empty text.
    // Closing the dialog leaves the table by the same route as any other exit.
    OpenResultDialog(
        WinningDataList, [this] { LeavePlayerResponse(); }, local ? std::string() : HandId,
        local ? std::string() : tableInfo.TableCharge.value_or(""), local, UserProfile.UserId.value_or(""));
}

// ---- turns ----------------------------------------------------------------------------------

void LGameController::ScheduleGetPlayerTurn(float delay) {
    // The name given here is the one SetWinner cancels, so the two must stay the same.
    Invoke("GetPlayerTurn", delay, [this] { GetPlayerTurn(); });
}

// Asks for the next turn but does not choose it: the source decides who plays and answers through
// the sink. After the game is over, or without a source, the request is dropped.
void LGameController::GetPlayerTurn() {
    spdlog::debug("{}::::GetPlayerTurn::::", kLog);
    if (gameOver_ || !source_) return;
    for (LPlayerController* seat : GetActivePlayers()) seat->HideTurn();
    source_->RequestTurn();
}

// Clears every trace of a turn from all players and panels: displays, offered pawns and blinking.
// PresentTurn relies on it before it marks the new seat.
void LGameController::ResetActiveTurn() {
    for (LPlayerController* seat : GetPlayers()) {
        seat->HideTurn();
        ResetEnabledPawn(*seat);
    }
    for (HomePanel* home : homePanels) home->SetBlink(false);
}

void LGameController::SetPlayerTurn(const std::optional<LTurnModel>& data) {
    SetMenuButton(true);
    // The countdown ends by itself (its "Let's play" voice is still due); the turn leaves it alone.
    if (!data) return;
    // Online, a model without a timer just changes the number on the dice during the current turn.
    // It does not go through PresentTurn, so turnCount_ and any waiting offer stay as they are.
    if (IsOnlineGame() && !data->SetTimer) {
        spdlog::debug("{}::::::Update Dice Number::::{}:::DiceNumber::{}", kLog, data->UserId, data->DiceNumber);
        if (LPlayerController* seat = GetPlayer(data->UserId, data->Pos)) {
            if (seat->diceController) seat->diceController->SetDiceNumber(data->DiceNumber);
            if (diceNumberMasterPanel) diceNumberMasterPanel->SetActivePanel(seat->IsMine());
            // The mirror learns the new number too, so that it does not keep the one from the
            // start of the turn.
            if (OnRoomTable() && seat->IsMine()) roomSource_->SetTurnNumber(data->DiceNumber);
        }
        return;
    }
    // The room's turn goes through the mirror, which reports it back as the turn to hand over.
    if (OnRoomTable()) {
        roomSource_->OnServerTurn(*data);
        return;
    }
    PresentTurn(*data);
}

void LGameController::PresentTurn(const LTurnModel& data) {
    // Each turn shown gets a new number, which makes an ownRollTurn_ from an earlier turn out of
    // date. OnRolled and the auto-roll toggle depend on this.
    ++turnCount_;
    pendingOffer_.reset();
    ResetActiveTurn();
    LPlayerController* seat = GetPlayer(data.UserId, data.Pos);
    // Dice of the other active seats are reset, so just the seat on turn can show a live one.
    for (LPlayerController* other : GetActivePlayers())
        if (other != seat && other->diceController) other->diceController->Reset(false);
    if (!seat) return;
    if (HomePanel* home = GetHomePanel(seat->HomePosition())) home->SetBlink(true);
    // A local turn has no timer. The dice calls OnPlayerDiceRolled when it comes to rest, and that
    // passes the number to the source.
    if (IsLocalGame()) {
        GameSound::Play(AUDIO::TURN);
        seat->SetTurn(data.DiceNumber, [this](DiceRollData roll) { OnPlayerDiceRolled(roll); });
        return;
    }
    // Online: the server's turn with its timer; the room source reports the roll to the server.
    spdlog::debug("{}::::::SetPlayerTurn::::{}", kLog, data.UserId);
    SetActiveEvenOddPabel(true);
    if (seat->IsMine()) {
        GameUiBridge::Vibrate();
        GameSound::Play(AUDIO::TURN);
        SetYourTurnPanel(true);
        if (diceNumberMasterPanel) {
            diceNumberMasterPanel->SetActive(true);
            // A number picked on the panel goes to the room, if there is one; the device does not
            // apply it to the dice here.
            diceNumberMasterPanel->Init([this](int n) {
                if (room_) room_->OnSelectDiceNumber(n);
            });
            diceNumberMasterPanel->SetActivePanel(true);
        }
    } else {
        SetYourTurnPanel(false);
        if (diceNumberMasterPanel) diceNumberMasterPanel->SetActive(false);
    }
    seat->SetTurn(
        data.DiceNumber, static_cast<float>(data.TableActionTime), static_cast<float>(data.ActionTime), [] {},
        [this](DiceRollData roll) { OnPlayerDiceRolled(roll); }, true);
    // This follows SetTurn so that it has the last word on whether the dice takes a tap. With auto
    // roll on, the server rolls and the dice stays locked.
    if (toggleAutoDiceRoll && toggleAutoDiceRoll->IsOn() && seat->diceController)
        seat->diceController->SetIsInteractable(false);
}

// ---- the room's events -----------------------------------------------------------------------

void LGameController::OnDiceRollResponse(const DiceRollData& data) {
    // The server's roll goes into the mirror and is shown when the mirror reports it through
    // OnRolled. A roll for a user without a seat is dropped after the prompt is hidden.
    SetYourTurnPanel(false);
    if (!GetPlayer(data.UserId)) return;
    if (OnRoomTable()) roomSource_->OnServerRoll(data);
}

void LGameController::SetPlayerDiceTimer(const table::PawnSelectenTimeDataModel& data) {
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat) return;
    // The mirror gets the event first, because FindMoveablePawn at the end checks its match before
    // offering a pawn.
    if (OnRoomTable()) roomSource_->OnSelectionTimer(data);
    if (seat->IsMine()) SetActiveEvenOddPabel(false);
    if (HomePanel* home = GetHomePanel(seat->HomePosition())) home->SetBlink(true);
    auto handle = seat->GetHandleAs<LPlayerController>();
    seat->SetDiceTimer(data.DiceNumber, data.IsJoiner, static_cast<float>(data.TableActionTime),
                       static_cast<float>(data.ActionTime), [this, handle] {
                           // When this callback runs, an offer still waiting for a walk is dropped
                           // as well as one already on the pawns; otherwise it could appear after
                           // its time.
                           pendingOffer_.reset();
                           if (handle) ResetEnabledPawn(*handle);
                       });
    // Pawns are offered on the device just for its own seat and just when the event is marked
    // IsJoiner.
    if (data.IsJoiner && seat->IsMine()) FindMoveablePawn(*seat, data.DiceNumber);
}

void LGameController::SetTurnSkip(const table::TurnSkipDataModel& data) {
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat) return;
    // Marks the skips from 0 upwards: a count of 2 calls SetSkipTurn with 0 and 1, and a count of
    // 0 marks none.
    for (int i = 0; i < data.TurnSkiped; ++i) seat->SetSkipTurn(i);
    if (OnRoomTable()) roomSource_->OnServerSkip(data);
}

// Replaces the board with the server's state. Local walks and waiting offers are voided, the
// mirror is updated, and then the pawns are placed seat by seat.
void LGameController::SyncGameData(const std::vector<table::SyncGameDataModel>& list) {
    if (SyncLoader) SyncLoader->SetActive(true);
    // An empty list carries no board, so the paths, walks and offers on screen are kept.
    if (!list.empty()) {
        for (HomePanel* home : homePanels) home->ResetPath();
        // Walks under way or waiting are void: the board is the server's from here.
        pendingMove_.reset();
        queuedMoves_.clear();
        pendingOffer_.reset();
    }
    // The mirror is brought up to date before the pawns are placed, so rules and screen describe
    // the same board afterwards.
    if (OnRoomTable()) roomSource_->OnServerSync(list);
    for (const auto& record : list) {
        if (LPlayerController* seat = GetPlayer(record.UserId)) PlaceSyncedPawns(*seat, record.PawnData);
        // Once pawns have been placed, the sort half a second later sets their drawing order and
        // hides the loader. If none has been placed, there is nothing to wait for and the loader
        // goes at once.
        if (placedSinceSync_) Invoke("SortAllPawnOnBoard", 0.5f, [this] { SortAllPawnOnBoard(); });
        else if (SyncLoader) SyncLoader->SetActive(false);
    }
    // A result that waited for walks the sync has voided is shown now.
    if (pendingResult_ && !IsWalking()) {
        // Taken out before SetWinner runs, which uses the same field.
        const std::vector<LWinningDataModel> rows = std::move(*pendingResult_);
        pendingResult_.reset();
        SetWinner(rows);
    }
}

void LGameController::PlaceSyncedPawns(LPlayerController& seat, std::vector<app::LPawnDataModel> pawns) {
    // Pawns are placed from the lowest position up, and those on the same cell keep the server's
    // order: positions 7, 3, 7 are handled as 3, 7, 7.
    std::stable_sort(pawns.begin(), pawns.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
    HomePanel* home = GetHomePanel(seat.HomePosition());
    const std::vector<Cell*>* path = GetPath(seat.HomePosition());
    for (const auto& record : pawns) {
        // Index is matched with the pawn's ID here, whereas SetPawnPosition uses it as a place in
        // the list. An ID the seat does not have is skipped.
        Pawn* pawn = ById(seat.Pawns, record.Index);
        if (!pawn) continue;
        // A step or scheduled glide from before the sync would still pull the pawn away from its
        // new place, so both are stopped first.
        engine::TweenManager::Instance().KillTweensOf(*pawn);
        pawn->CancelInvoke("GlideHome");
        pawn->Reset();
        pawn->SetUserId(seat.UserId());
        if (record.Position == rules::HomePosition) {
            if (home)
                if (auto spot = home->GetPawnPosition(pawn->ID())) pawn->GlideTo(pawn->ToParentSpace(*spot), 0.0f, {});
            pawn->SetAsDefault(false);
            placedSinceSync_ = true;
            continue;
        }
        // A position outside the path, or one without a cell, leaves the pawn reset and off the
        // board's cells.
        if (!path || record.Position < 0 || record.Position >= static_cast<int>(path->size()) ||
            !(*path)[static_cast<std::size_t>(record.Position)])
            continue;
        Cell& cell = *(*path)[static_cast<std::size_t>(record.Position)];
        pawn->SetAsDefault(false);
        // Position, flags and cell are set directly, not in a move callback as in SetPawnPosition,
        // so they hold as soon as this returns.
        pawn->SetPosition(record.Position);
        pawn->SetIsSafe(cell.isSafe);
        // Set either way, so a sync can also take back a win the device had shown.
        pawn->SetIsWin(record.Position == rules::TotalPosition);
        pawn->Move(cell, 0.0f, false, {});
        cell.AddPinToTile(*pawn);
        placedSinceSync_ = true;
    }
}

// An online game shows a waiting countdown, and a private one also shows the room code with a way
// to leave. The room is tested when that button is used, as it may be gone by then.
void LGameController::SetWaitGameInfo(const table::PrivateGameDataModel& data) {
    if (tableInfo.gameType == GameType::ONLINE) {
        ShowWaitingToast(std::string(), data.ActionTime);
    } else if (tableInfo.gameType == GameType::PRIVATE) {
        ShowPrivateRoomInfo(data.ActionTime, data.RoomCode, [this] {
            if (room_) room_->GameLeaveRequest();
        });
    }
}

// Ends the waiting display and shows the ready button to a device player who is not ready yet. If
// the list has no entry for the device's user, the button stays as it was.
void LGameController::SetReadyButtonIsEnable(const std::vector<table::ReadyDataModel>& list) {
    HidePrivateRoomInfo();
    HideWaitingToast();
    const std::string me = DeviceUserId();
    for (const auto& record : list)
        if (!me.empty() && record.UserId == me && BtnReady) BtnReady->SetShown(!record.IsReady);
}

void LGameController::SetReadyStatus(const table::ReadyDataModel& data) {
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat) return;
    if (seat->IsMine() && BtnReady) BtnReady->SetIsReady(data.IsReady);
    seat->SetAsReady(data.IsReady);
}

void LGameController::OnClickReadyButton() {
    // The button keeps its state until the server answers: two presses ask the same twice.
    if (BtnReady && room_) room_->OnClickReadyButton(!BtnReady->IsReady());
}

void LGameController::SetGameHandId(const table::HandIdDataModel& data) {
    // Kept beyond the label, since SetWinner passes it to the result dialog of an online game.
    HandId = data.HandId;
    if (TxtHandId) TxtHandId->SetText(HandId.empty() ? std::string() : "Hand ID: " + HandId);
    SetActiveAutoDiceRoll(tableInfo.IsEnableAutoDiceRoll);
}

// Applies the server's answer on even/odd choices. A purchase changes the right to buy and the
// coins at the buyer's seat, whoever that is; the remaining count is taken over for the device's
// own player in both cases.
void LGameController::UpdateEvenOdd(const table::EvenOddDataModel& data, bool IsPurchases) {
    LPlayerController* seat = GetPlayer(data.UserId);
    if (!seat) return;
    if (IsPurchases) {
        seat->SetIsCanBuyEvenOdd(data.IsCanBuyEO);
        seat->SetCoins(data.Coins);
    }
    // The even/odd controls and the stored balance are the device user's alone.
    if (!seat->IsMine()) return;
    if (IsPurchases) {
        if (game::GameServices::PreferencesPresent("the user profile"))
            if (auto profile = app::PreferenceManager::GetUserProfile()) {
                // The play type decides which of the two balances in the profile is replaced; the
                // other one stays.
                if (tableInfo.playType == app::PlayType::FUN) profile->FunCoins = static_cast<double>(data.Coins);
                else profile->Coins = static_cast<double>(data.Coins);
                if (!app::PreferenceManager::SetUserProfile(*profile))
                    spdlog::error("{}::the new chip balance could not be stored", kLog);
                // The profile in memory takes the new balance even when storing it failed, so the
                // table goes on with the server's figure.
                UserProfile = *profile;
            }
        ShowToast("Successfully subscribed!", true);
    }
    SetEvenOddStatus(data.EOCount);
}

// Offers to buy more even/odd choices once none are left. The checks run in order: own seat, count
// at 0, right to buy, then balance, and the last two tell the player why nothing is offered.
void LGameController::EnableEvenOddOption() {
    LPlayerController* me = GetMePlayer();
    if (!me || EvenOddCount != 0) return;
    if (!me->IsCanBuyEvenOdd()) {
        ShowToast("Out of Even-Odd Powerups!", true);
        return;
    }
    // The balance in memory is the fallback; a stored profile, when present, replaces it before
    // the comparison.
    double balance = tableInfo.playType == app::PlayType::FUN ? UserProfile.FunCoins : UserProfile.Coins;
    if (game::GameServices::PreferencesPresent("the user profile"))
        if (auto profile = app::PreferenceManager::GetUserProfile())
            balance = tableInfo.playType == app::PlayType::FUN ? profile->FunCoins : profile->Coins;
    if (balance < static_cast<double>(tableInfo.EvenOddCost)) {
        ShowToast("Insufficient coin to subscribe Even-Odd powerups!", true);
        return;
    }
    const std::string text = "Even-Odd powerups subscription cost is " + std::to_string(tableInfo.EvenOddCost) +
                             "Coins.\nYou will get " + std::to_string(tableInfo.EvenOddCount) +
                             " chance to play!\n Do you want to subscribe?";
    // The cost is copied so that the request carries the price the player was shown, even if the
    // table settings change while the dialog is open.
    const int cost = tableInfo.EvenOddCost;
    // The dialog may be answered after the table has gone, so the handle and the room are both
    // tested then. The answer just sends a request; the count changes when UpdateEvenOdd is
    // called.
    auto self = GetHandleAs<LGameController>();
    game::GameServices::Confirm("Shop", text, "Subscribe", "Cancel", [self, cost] {
        if (self && self->room_) self->room_->PurchasesEvenOdd(cost);
    });
}

void LGameController::SetEvenOdd() {
    // Both toggles are locked and unlocked together, so testing one is enough. While they are
    // locked no choice is sent.
    if (!toggleEven || !toggleEven->IsInteractable()) return;
    // Even is checked first, then odd, and with both off any number is asked for. Switching odd on
    // while even is on sends ODD, because the listener has already cleared even.
    const app::NumberChoice choice = toggleEven->IsOn()               ? app::NumberChoice::EVEN
                                     : (toggleOdd && toggleOdd->IsOn()) ? app::NumberChoice::ODD
                                                                        : app::NumberChoice::ALL;
    if (room_) room_->SetEvenOdd(choice);
}

}  // namespace pellino::ludo
