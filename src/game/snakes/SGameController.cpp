/*
 * Runs the Snakes and Ladders table on screen: it seats the players, applies the level, hands out
 * turns and walks the pawns. The rules sit behind a TurnSource, a local match for device games or
 * a mirror of the server for online ones. GetPlayerTurn asks the source for the next step, the
 * source answers through the On... methods, and the dice or pawn animation these start ends in
 * ScheduleTurn, which leads back to GetPlayerTurn. Server messages come in through the Set...
 * methods, OnDiceRollResponse and SyncGameData; turns, rolls, moves and results among them go to
 * the room source first, so they are shown in step with the animations.
 */
#include "game/snakes/SGameController.h"

#include <algorithm>
#include <random>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "app/models/Serialization.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "game/table/DiceController.h"
#include "game/ui/GameMenuController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameRuleDialogController.h"
#include "game/ui/GameStartController.h"
#include "game/ui/GameWinDialogController.h"
#include "game/ui/HandIcon.h"
#include "game/ui/WinBoxBurst.h"
#include "game/ui/PlayerHudDialogController.h"
#include "game/ui/RemovePlayerDialogController.h"
#include "game/ui/YourTurnItem.h"
#include "game/table/GameSound.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/table/Pawn.h"
#include "game/snakes/LevelTransform.h"
#include "game/snakes/SBoardSizePanel.h"
#include "game/snakes/SCell.h"
#include "game/snakes/SHomePanel.h"
#include "game/snakes/SLevelController.h"
#include "game/snakes/SPawnMotion.h"
#include "game/snakes/SPinPositionPanel.h"
#include "game/snakes/SSceneBuilder.h"
#include "game/snakes/SnakesLocalSource.h"
#include "game/snakes/SnakesRoomSource.h"
#include "game/services/GameServices.h"
#include "game/snakes/rules/SBoard.h"
#include "game/snakes/board/SBoardGeometry.h"
#include "game/snakes/board/SSeatLayout.h"

namespace pellino::snakes {

using app::AUDIO;
using app::PlayerState;
using engine::Tween;
using engine::Vec2;
using table::GameSound;
using table::LPlayerController;
using table::Pawn;

namespace {
// The controller enabled last. OnDisable and the destructor clear it only when it still points at
// themselves, so an old screen going away does not wipe out a newer one.
SGameController* g_instance = nullptr;

std::string Now() {
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::time(nullptr)));
}

// Copies what the local source needs to know about a seat, so the source gets values and no
// pointer to the screen's seat.
table::SeatInfo SeatInfo(const LPlayerController& seat) {
    return {seat.Position(), seat.UserId(), seat.PlayerName(), seat.IsBot(), seat.PlayerColor()};
}
}  // namespace

SGameController* SGameController::Instance() { return g_instance; }

SGameController::SGameController(std::string name) : LBaseGameController(std::move(name)) {
    // The picture draws the squares; the cells only tint them very lightly.
    CellOddColor = engine::Color(1.0f, 1.0f, 1.0f, 0.0f);
    CellEvenColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
}

SGameController::~SGameController() {
    if (g_instance == this) g_instance = nullptr;
}

void SGameController::OnLayoutLoaded(const nlohmann::json&) { BuildScene(); }

void SGameController::BuildScene() {
    if (built_) return;
    // Set before the build, so a call back into BuildScene while the builder works returns at once
    // instead of building twice.
    built_ = true;
    SSceneBuilder::Build(*this);
}

void SGameController::OnEnable() {
    g_instance = this;
    // Comes before the two bind calls, because they search the node tree and keep what they find.
    if (!built_) BuildScene();
    BindSharedScreens();
    BindOnlineControls();
}

void SGameController::OnDisable() {
    if (g_instance == this) g_instance = nullptr;
    // The next enable adds the menu listener again in BindSharedScreens.
    if (BtnMenu) BtnMenu->OnClick.RemoveAllListeners();
}

// Climbs to the node just below the tree's root and searches from there. The dialogs are looked up
// afresh at each enable, while the buttons and the settings dialog are kept once found. A part
// that is not in the scene stays null, so its users test for that.
void SGameController::BindSharedScreens() {
    // The screens sit beside the game roots: search the whole scene.
    engine::Node* top = this;
    while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
    // The argument is there only to name the type: the callers pass a typed null pointer and its
    // value is not used.
    auto first = [top]<class T>(T*) -> T* {
        auto all = top->FindAllOfType<T>();
        return all.empty() ? nullptr : all.front();
    };
    MenuDialog = first(static_cast<gameui::GameMenuController*>(nullptr));
    gameMessage = first(static_cast<gameui::GameMessage*>(nullptr));
    GameStartPanel = first(static_cast<gameui::GameStartController*>(nullptr));
    YourTurn = first(static_cast<gameui::YourTurnItem*>(nullptr));
    GameWinDialog = first(static_cast<gameui::GameWinDialogController*>(nullptr));
    RemovePlayerDialog = first(static_cast<gameui::RemovePlayerDialogController*>(nullptr));
    PlayerHudDialog = first(static_cast<gameui::PlayerHudDialogController*>(nullptr));
    if (!BtnMenu) BtnMenu = top->FindDeepAs<engine::Button>("BtnMenu");
    if (!BtnChat) BtnChat = top->FindDeepAs<engine::Button>("BtnChat");
    if (!BtnRemovePlayer) BtnRemovePlayer = top->FindDeepAs<engine::Button>("BtnRemovePlayer");
    if (!settingsDialog) settingsDialog = top->FindDeep("SettingsDialog");
    if (BtnMenu) {
        // Without this, each further enable would add a listener and one press would open the menu
        // several times.
        BtnMenu->OnClick.RemoveAllListeners();
        BtnMenu->OnClick.AddListener([this] { OpenMenu(); });
    }
    if (MenuDialog) {
        gameui::GameMenuController::Actions actions;
        // The dialog keeps these actions and may still hold them when this controller is gone, so
        // they carry a handle and test it rather than capturing `this`.
        auto self = GetHandleAs<SGameController>();
        actions.GameRules = [self] {
            if (self) self->GameRules();
        };
        actions.LeaveNow = [self] {
            if (self) self->LeavePlayerResponse();
        };
        // Online tables raise the leave request through the event layer.
        actions.RequestLeave = [self] {
            if (self) self->RequestLeaveTable();
        };
        MenuDialog->SetActions(app::Game::SNAKE_AND_LADDERS, std::move(actions));
    }
}

void SGameController::GameRules() {
    if (!game::GameServices::InternetAvailable()) {
        ShowToast("Please check internet connection!", true);
        return;
    }
    spdlog::info("{}::{}::GameRules", Now(), TypeName());
    OpenGameRulesPage(app::Game::SNAKE_AND_LADDERS);
}

// ---- counters of the rules ------------------------------------------------------------

const SnakesMatch* SGameController::Match() const { return local_ ? &local_->Match() : nullptr; }
// A device game answers from the rules' own counters. Without a local match the two online fields
// answer instead, the ones ResetTurnProperties sets back.
bool SGameController::IsPlayerGet6() const { return Match() ? Match()->IsPlayerGet6() : onlineGet6_; }
int SGameController::Player6Count() const { return Match() ? Match()->Player6Count() : onlineSixCount_; }
std::span<const DiceInfoData> SGameController::TurnSixCountList() const {
    if (const SnakesMatch* m = Match()) return m->TurnSixCountList();
    return {};
}

// Together with IsOnlineGame this splits the modes by the stored table record, so neither gives a
// useful answer before tableInfo has been read.
bool SGameController::IsLocalGame() const {
    return tableInfo.gameType == app::GameType::COMPUTER || tableInfo.gameType == app::GameType::LOCAL;
}
bool SGameController::IsOnlineGame() const {
    return tableInfo.gameType == app::GameType::ONLINE || tableInfo.gameType == app::GameType::PRIVATE;
}

// The function handed out points into ownRandom_, so the generator must live as long as anything
// draws from it. EnsureMatch passes random_ to the match when it makes one, which is why the seed
// belongs before the start of the game.
void SGameController::SetRandomSeed(std::uint64_t seed) {
    ownRandom_ = std::make_unique<pellino::rules::SeededRandom>(seed);
    random_ = ownRandom_->AsFunction();
}
void SGameController::SetRandom(pellino::rules::RandomFn random) { random_ = std::move(random); }

// Passed on to the sources that exist now; a source made later picks up observer_ in EnsureMatch
// or SetRoom.
void SGameController::SetObserver(table::GameObserver* observer) {
    observer_ = observer;
    if (local_) local_->SetObserver(observer);
    if (roomSource_) roomSource_->SetObserver(observer);
}

// Detaches the old source before the new one is attached, so two sources never report to this
// screen at once. A null argument falls back to the local match, and when there is none either,
// source_ ends up null and the turn methods do nothing.
void SGameController::SetSource(table::TurnSource* source) {
    if (source_) source_->SetSink(nullptr);
    source_ = source ? source : local_.get();
    if (source_) source_->SetSink(this);
}

// ---- game start -------------------------------------------------------------------------

void SGameController::StartGame() {
    spdlog::info("{}::{}::Game Start", Now(), TypeName());
    if (!built_) BuildScene();
    LBaseGameController::StartGame();
    SetDefaultPlayer();
    if (game::GameServices::PreferencesPresent("the game settings"))
        if (auto stored = app::PreferenceManager::GetTableInfo()) tableInfo = *stored;
    // Written over whatever the stored record holds, since this screen plays this one game.
    tableInfo.Plugin = std::string(app::Constant::PLUGIN_SNAKE_AND_LADDER);
    // No picture until a level is applied.
    if (sLevelController) sLevelController->SetActive(false);
    // Four seats are set up whatever the table's player count. This must come before
    // SetPlayerPosition, which turns and resets the seats listed in GamePlayers.
    SetGameMaxPlayers(4);
    SetPlayerPosition({{0}, {1}, {2}, {3}});
    if (BtnChat) BtnChat->SetActive(false);
    SetYourTurnPanel(false);
    if (syncLoader_) syncLoader_->SetActive(false);
    // Uses the colour and mode of the record read above, so it cannot move ahead of that read.
    SetBoardUI(tableInfo.pinColor, tableInfo.gameType);
    // The sources of an earlier game on this screen go (one handed in from outside stays).
    if (source_ && (source_ == local_.get() || source_ == roomSource_.get())) {
        source_->SetSink(nullptr);
        source_ = nullptr;
    }
    // By now source_ no longer points at this match, so destroying it leaves no dangling pointer
    // behind.
    local_.reset();
    gameOver_ = false;
    CurrentTurn.reset();
    turnPlayerList.clear();
    GameWinRank = 0;
    IsTokenSet = false;
    tableRefused_ = false;
    leaving_ = false;
    leftTable_ = false;
    readyState_ = false;
    HandId.clear();
    if (TxtHandId) TxtHandId->SetText("");
    SetReadyButton(false, false);
    if (toggleAutoDiceRoll) toggleAutoDiceRoll->SetIsOnWithoutNotify(false);
    if (AutoDiceRollPanel) AutoDiceRollPanel->SetActive(false);
    if (EvenOddPanel) EvenOddPanel->SetActive(false);
    OpenNumberChooser(false);
    if (IsLocalGame()) {
        SetTableStructure(tableInfo);
        // A start that is still waiting from an earlier call would otherwise seat the players and
        // ask for the first turn a second time.
        StopRoutine(initRoutine_);
        initRoutine_ = StartRoutine(InitLocalGame());
    } else if (IsOnlineGame()) {
        // A fresh mirror for this table; the room's events feed it from now on.
        roomSource_.reset();
        // With roomSource_ just reset, this call makes a new one for the same room and connects it
        // as the active source.
        SetRoom(room_);
        // The room may be handed over after the start (the event layer comes up beside the screen).
        joinPending_ = room_ == nullptr;
        if (room_) {
            spdlog::info("{}::{}::joining the table's room", Now(), TypeName());
            room_->JoinRoom();
        } else {
            spdlog::info("{}::{}::online table, waiting for the room connection", Now(), TypeName());
        }
    }
}

// May be called before or after StartGame. An existing room source is kept and only learns the new
// room and user, so the state it mirrors survives a change of connection; StartGame is the place
// that throws it away.
void SGameController::SetRoom(table::RoomRequests* room) {
    room_ = room;
    if (!roomSource_) {
        // The clock is read through the engine on each call and gives 0 when there is no engine.
        roomSource_ = std::make_unique<SnakesRoomSource>(room, DeviceUserId(), [] {
            const engine::Engine* e = engine::Engine::TryInstance();
            return e ? e->GetTime().Now() : 0.0;
        });
        roomSource_->SetObserver(observer_);
    }
    roomSource_->SetRoom(room);
    roomSource_->SetOwnUser(DeviceUserId());
    // An online table switches to the room source. For other modes the room source is taken out
    // only if it is the active one, so a local match or a source from outside is left in place.
    if (IsOnlineGame()) SetSource(roomSource_.get());
    else if (source_ == roomSource_.get()) SetSource(nullptr);
    if (room && joinPending_ && IsOnlineGame()) {
        // Cleared before the call, so one waiting table leads to one join even if JoinRoom comes
        // back here.
        joinPending_ = false;
        room->JoinRoom();
    }
}

// The device game's opening as a coroutine: seat the stored players, show the start, then ask for
// the first turn, with StartDelay and FirstTurnDelay between the steps. SetPlayersData has to come
// before GameStartAnimation, because the match is made there from the seats as they stand on
// screen.
engine::Routine SGameController::InitLocalGame() {
    spdlog::info("{}::{}::::InitGame", Now(), TypeName());
    std::vector<app::LPlayerData> players;
    if (game::GameServices::PreferencesPresent("the players"))
        if (auto stored = app::PreferenceManager::GetPlayersGameData()) players = *stored;
    co_await engine::Wait(StartDelay);
    SetPlayersData(players);
    HideWaitingToast();
    GameStartAnimation();
    co_await engine::Wait(FirstTurnDelay);
    CurrentTurn.reset();
    GetPlayerTurn();
}

void SGameController::SetDefaultPlayer() {
    for (LPlayerController* seat : Players)
        if (seat) seat->SetActivePanel(false);
}

void SGameController::SetGameMaxPlayers(int MaxPlayer) {
    LBaseGameController::SetGameMaxPlayers(MaxPlayer);
    // Takes the seats from the front: a limit of 2 gives seats 0 and 1. The min keeps the end
    // iterator inside Players when fewer seats exist than asked for.
    GamePlayers.assign(Players.begin(), Players.begin() + std::min<std::size_t>(Players.size(), MaxPlayer));
}

// Entries outside the seat list are skipped. What follows depends on the mode: a device game
// empties its seats here, so this must run before the players' records are applied, while an
// online table keeps the seats that hold a player.
void SGameController::SetPlayerPosition(const std::vector<table::PlayerPositionModel>& list) {
    for (const auto& entry : list) {
        if (entry.Pos < 0 || entry.Pos >= static_cast<int>(Players.size())) continue;
        LPlayerController* seat = Players[static_cast<std::size_t>(entry.Pos)];
        seat->SetPosition(entry.Pos);
        seat->SetActivePanel(true);
    }
    if (!IsOnlineGame()) {
        SetPlayersTransformPosition(0, true);
        ResetAllPlayer();
        return;
    }
    // A room sends the taken seats again whenever one fills or empties, after the players' records:
    // the seats keep their players and stay turned to the device's seat.
    const LPlayerController* me = GetMePlayer();
    // Before the device's player is seated there is no own position, and the table is shown from
    // seat 0.
    SetPlayersTransformPosition(me ? me->Position() : 0, true);
    for (LPlayerController* seat : GamePlayers)
        if (!seat->IsPlayer()) seat->SetAsDefault();
}

// Moves the separate panels of a seat to a slot; the seat object keeps its number. Also records
// the slot's index as the seat's home position, which later selects the name panel and the colour.
void SGameController::MoveSeatTo(LPlayerController& seat, table::LPlayerPositionController& slot, float time) {
    auto place = [time](engine::Node* part, Vec2 world) {
        if (!part) return;
        // An earlier glide that is still running would keep pulling the panel towards its old
        // slot.
        engine::TweenManager::Instance().KillTweensOf(*part);
        if (time <= 0.0f) part->SetWorldPosition(world);
        else Tween::MoveWorld(*part, world, time);
    };
    place(seat.ProfilePanel, slot.GetPosition());
    place(seat.DicePanel, slot.GetDicePanelPosition());
    place(seat.DiceNumberPanel, slot.GetDiceNumberPanelPosition());
    place(seat.ReadyPanel, slot.GetReadyPanelPosition());
    place(seat.SkipTurnPanel, slot.GetSkipTurnPanelPosition());
    const bool left = slot.GetNumbersAlign() == table::NumbersAlign::LEFT;
    if (auto* hand = dynamic_cast<gameui::HandIcon*>(seat.handIcon)) {
        // The hand's points are in its parent's space.
        const engine::Node* parent = hand->Parent();
        const Vec2 rest = parent ? parent->WorldToLocal(slot.GetHandIconPosition()) : slot.GetHandIconPosition();
        const Vec2 swing = parent ? parent->WorldToLocal(slot.GetHandIconAnimPosition()) : slot.GetHandIconAnimPosition();
        hand->SetPosition(left, rest, swing);
    }
    seat.chatPanel = slot.GetChatPanelPosition();
    seat.SetHomePosition(slot.Index());
}

// Gives the seats their screen slots, own seat first. With seats 0 to 3 and DefaultPosition 2 the
// order is 2, 3, 0, 1, so seat 2 takes slot 0 and seat 1 takes slot 3. IsDefaultSetup places the
// panels at once; otherwise they glide for 0.1 s. The start slots of the pawns are worked out
// afterwards from the seats that hold players.
void SGameController::SetPlayersTransformPosition(int DefaultPosition, bool IsDefaultSetup) {
    std::vector<LPlayerController*> seats = GamePlayers;
    std::stable_sort(seats.begin(), seats.end(), [](auto* a, auto* b) { return a->Position() < b->Position(); });
    std::vector<LPlayerController*> order;
    for (LPlayerController* s : seats)
        if (s->Position() >= DefaultPosition) order.push_back(s);
    for (LPlayerController* s : seats)
        if (s->Position() < DefaultPosition) order.push_back(s);
    const float time = IsDefaultSetup ? 0.0f : 0.1f;
    for (std::size_t i = 0; i < order.size() && i < PlayerPositionTransform.size(); ++i)
        if (PlayerPositionTransform[i]) MoveSeatTo(*order[i], *PlayerPositionTransform[i], time);

    // The waiting pawns follow the same turn of the table; seats that hold a
    // player take the slots, so a two-player game uses slots 0 and 1.
    // Online the seats fill one by one, so the map is made again each time and every waiting pawn
    // moves to its slot: two seats never share one.
    std::vector<int> positions;
    for (LPlayerController* s : GetPlayers()) positions.push_back(s->Position());
    // With no player seated yet, the map is made for the whole set of seats, so it is not empty.
    if (positions.empty())
        for (LPlayerController* s : GamePlayers) positions.push_back(s->Position());
    const auto previous = PinHomePositions;
    PinHomePositions = SSeatLayout::PinHomePositions(positions, DefaultPosition);
    // An unchanged map means the waiting pawns already stand right, and they are left alone.
    if (PinHomePositions == previous) return;
    // Position -1 marks a pawn that has not entered the board. Pawns on a cell or hidden ones are
    // not touched.
    for (LPlayerController* s : GetPlayers())
        for (Pawn* pawn : s->Pawns)
            if (pawn->Position() == -1 && pawn->ActiveSelf()) pawn->GlideTo(StartSlotPosition(s->Position()), 0.0f, nullptr);
}

void SGameController::ResetAllPlayer() {
    for (LPlayerController* seat : GamePlayers) seat->SetAsDefault();
}

// Clears the seats without a player, including a leftover own-seat mark, so that GetMePlayer
// cannot be misled by a seat that was given up.
void SGameController::SetPlayerAsEmptyOrTakeSeat() {
    for (LPlayerController* seat : GamePlayers) {
        if (seat->IsPlayer()) continue;
        seat->SetIsMine(false);
        seat->SetIsPlaying(false);
        seat->SetAsDefault();
    }
}

// Sets the colours of the areas from the chosen one: value 2 gives the areas 2, 3, 0, 1. Seats are
// coloured here by seat number, which is enough before anybody sits down; SetPlayerData colours
// them again by their home position once the table has been turned.
void SGameController::SetBoardUI(app::PinColor defaultColor, app::GameType gameType) {
    const auto order = SSeatLayout::BoardColorOrder(static_cast<int>(defaultColor));
    for (std::size_t i = 0; i < order.size(); ++i) BoardColorIndexList[i] = static_cast<app::PinColor>(order[i]);
    for (SHomePanel* panel : homePanels) panel->SetName("");
    for (LPlayerController* seat : Players) {
        const int pos = std::clamp(seat->Position(), 0, 3);
        const app::PinColor color = BoardColorIndexList[static_cast<std::size_t>(pos)];
        seat->SetPlayerColor(color);
        seat->SetPawnColor(color);
        seat->SetDicePanelColor(GetColor(color));
    }
    // Players across the device read their plates and panels the other way up.
    const bool local = gameType == app::GameType::LOCAL;
    for (int i = 0; i < 4; ++i) {
        const float angle = (local && (i == 1 || i == 2)) ? 180.0f : 0.0f;
        if (SHomePanel* panel = GetHomePanel(i)) panel->SetNameRotation(angle);
        if (i < static_cast<int>(Players.size())) Players[static_cast<std::size_t>(i)]->SetProfileRotation(angle);
    }
}

// Prefers the home panel's chat node, then the panel itself, and leaves the choice to the base
// class when there is no panel.
engine::Node* SGameController::ChatBubbleAnchor(const table::LPlayerController& seat) const {
    if (SHomePanel* panel = GetHomePanel(std::clamp(seat.HomePosition(), 0, 3)))
        return panel->chatPanel ? panel->chatPanel : panel;
    return LBaseGameController::ChatBubbleAnchor(seat);
}

// Returns null for an index outside the list as well as for an empty list, but logs only the
// latter. The callers test the result.
SHomePanel* SGameController::GetHomePanel(int position) const {
    if (homePanels.empty()) {
        spdlog::error("{}::{}::HomePanel Is Empty", Now(), TypeName());
        return nullptr;
    }
    if (position < 0 || position >= static_cast<int>(homePanels.size())) return nullptr;
    return homePanels[static_cast<std::size_t>(position)];
}

// ---- the level --------------------------------------------------------------------------

void SGameController::SetTableStructure(const app::TableInfoModel& data) {
    // StartGame passes tableInfo itself, so `data` and tableInfo can be one object. The level is
    // therefore copied to a local before tableInfo is changed further down.
    tableInfo = data;
    int level = data.Level;
    if (!SLevelTable::GetLevelInfo(level)) {
        if (IsOnlineGame()) {
            // The server plays a board this client does not have: its snakes and ladders would not be
            // where the server moves the pawns. Say so and leave rather than show a wrong board.
            RefuseTable("unknown board level " + std::to_string(level));
            return;
        }
        // Only levels 0..6 exist; a stored record with a stray number plays the first board.
        spdlog::warn("{}::{}::unknown level {}, playing level 0", Now(), TypeName(), level);
        level = 0;
        tableInfo.Level = 0;
    }
    if (sLevelController) {
        sLevelController->SetLevel(level);
        LevelInfo = sLevelController->GetLevelInfo(level);
    } else {
        LevelInfo = SLevelTable::GetLevelInfo(level);
    }
    if (defaultPinPosition) defaultPinPosition->SetMaxPlayer(data.MaxPlayer);

    SBoard board;
    board.ApplyLevel(level);
    // Each cell is wiped before the new level is written, or the snakes and ladders of the
    // previous board would stay active on cells this level does not use.
    for (SCell* cell : Path) {
        cell->ResetLevelInfo();
        cell->Reset();
        cell->SetCellColor(SBoard::IsOddColorCell(cell->Id()) ? CellOddColor : CellEvenColor);
    }
    // A level without waypoint objects leaves the snake paths empty; the slide then goes straight
    // to the tail cell.
    LevelTransform* waypoints =
        level < static_cast<int>(LevelsTransform.size()) ? LevelsTransform[static_cast<std::size_t>(level)] : nullptr;
    if (LevelInfo) {
        for (const Info& s : LevelInfo->Snakes) {
            // The level record counts cells from 1 and the cell ids count from 0: a From of 17 is
            // the cell with id 16, and the positions stored below are lowered by one in the same
            // way.
            auto it = std::find_if(Path.begin(), Path.end(), [&](SCell* c) { return c->Id() + 1 == s.From; });
            if (it == Path.end()) continue;
            (*it)->SetFromPos(s.From - 1);
            (*it)->SetIsSnake(true);
            (*it)->SetToPos(s.To - 1);
            // Index is the snake's ordinal in the waypoint tree, which need not be its place in
            // this loop.
            if (waypoints) (*it)->SetSnakePath(waypoints->WorldPath(s.Index));
        }
        for (const Info& l : LevelInfo->Ladders) {
            auto it = std::find_if(Path.begin(), Path.end(), [&](SCell* c) { return c->Id() + 1 == l.From; });
            if (it == Path.end()) continue;
            (*it)->SetFromPos(l.From - 1);
            (*it)->SetToPos(l.To - 1);
            (*it)->SetIsLadder(true);
            (*it)->SetLadderJump(l.JumpCount);
        }
    }
    // These limits go to the seats from the table record, so a changed record has to come through
    // this method to reach them.
    for (LPlayerController* seat : GamePlayers) {
        seat->SetMaxSkipTurn(data.MaxTurnSkip);
        seat->SetIsEnablePinIndex(data.IsEnablePinIndex);
    }
    if (defaultPinPosition) defaultPinPosition->SetActive(false);
}

void SGameController::RefuseTable(const std::string& why) {
    spdlog::error("{}::{}::this table cannot be shown: {}", Now(), TypeName(), why);
    // From here on the handlers for players, turns, rolls, moves and sync data return early, so
    // messages still arriving cannot draw on the wrong board.
    tableRefused_ = true;
    if (sLevelController) sLevelController->SetActive(false);
    ResetActiveTurn();
    HideWaitingToast();
    ShowToast("This table cannot be shown on this version of the game. Returning to the lobby.", false);
    // The table record can arrive more than once, but the leave request and its timer are started
    // one time per game.
    if (leaving_) return;
    leaving_ = true;
    // The leave request is answered with the leave response (the lobby); without an answer the lobby
    // loads anyway.
    if (room_) room_->GameLeaveRequest();
    // LeavePlayerResponse cancels this timer, so an answer from the room in time makes the
    // fallback drop out.
    Invoke("LeaveRefusedTable", RefusedTableLeaveDelay, [this] { LeavePlayerResponse(); });
}

void SGameController::GameLeaveRequest() {
    if (room_ && IsOnlineGame()) room_->GameLeaveRequest();
}

// Empties the cells' pawn lists without moving a pawn. The callers place the pawns again, which
// fills the lists anew.
void SGameController::ResetPath() {
    for (SCell* cell : Path) cell->Reset();
}

// ---- players ----------------------------------------------------------------------------

std::string SGameController::DeviceUserId() const {
    // Gives an empty string when the preferences, the profile or its id is missing. The seat
    // comparisons below test for empty first; otherwise a record without an id would count as the
    // device's own.
    if (!game::GameServices::PreferencesPresent("the user profile")) return {};
    const auto profile = app::PreferenceManager::GetUserProfile();
    return profile && profile->UserId ? *profile->UserId : std::string();
}

// GetPlayer is used in two ways throughout: a user id with -1 as the position, or an empty id with
// a seat position.
int SGameController::SeatPos(const std::string& userId) const {
    const LPlayerController* s = GetPlayer(userId, -1);
    return s ? s->Position() : -1;
}

// Applies the full list of players: clears seats that were vacated, fills the others, then places
// the waiting pawns. A repeated call is expected online, so it first stops what is still moving
// and empties the cells, and then builds the board again from the records.
void SGameController::SetPlayersData(std::vector<app::LPlayerData> list) {
    std::string mine;
    mine = DeviceUserId();
    auto me = std::find_if(list.begin(), list.end(), [&](const app::LPlayerData& d) {
        return !mine.empty() && d.UserId.value_or("") == mine;
    });
    // Moves the device's own record to the front and keeps the order of the rest. SetPlayerData
    // turns the table when it meets the own seat, and the seats after it read their colour and
    // name panel from the turned slots.
    if (me != list.end()) std::rotate(list.begin(), me, me + 1);
    if (tableRefused_) return;
    if (IsOnlineGame()) {
        // The room lists every seated player each time: a seat no longer listed has been vacated
        // (while the table waits), and a walk still under way is overtaken by these positions.
        StopPawnMotion();
        // The pending step belongs to the walk that was just stopped.
        CancelInvoke("GetPlayerTurn");
        for (LPlayerController* seat : GamePlayers) {
            // Both the position and the id must match, so a seat that has passed to another player
            // is cleared before the newcomer's record fills it.
            const bool listed = std::any_of(list.begin(), list.end(), [&](const app::LPlayerData& d) {
                return d.Pos == seat->Position() && d.UserId.value_or("") == seat->UserId();
            });
            if (seat->IsPlayer() && !listed) {
                if (SHomePanel* panel = GetHomePanel(std::clamp(seat->HomePosition(), 0, 3))) panel->SetName("");
                seat->SetAsDefault();
                for (Pawn* pawn : seat->Pawns) pawn->SetAsActive(false);
            }
        }
        if (roomSource_) roomSource_->SetPlayers(list, tableInfo);
    }
    // SetPlayerData adds the pawns to their cells again, so old entries have to go first.
    ResetPath();
    for (const auto& data : list) SetPlayerData(data);
    GameWinRank = 0;
    // Players who have already finished may be in the list of a resumed game; the highest rank
    // among them is where the count goes on.
    for (const auto& data : list) GameWinRank = std::max(GameWinRank, data.WinRank);
    // Every seat is known now: give each waiting pawn its start-area slot.
    const LPlayerController* meSeat = GetMePlayer();
    SetPlayersTransformPosition(meSeat ? meSeat->Position() : 0, true);
    for (LPlayerController* seat : GetActivePlayers())
        if (!seat->Pawns.empty() && seat->Pawns.front()->Position() == -1)
            seat->Pawns.front()->GlideTo(StartSlotPosition(seat->Position()), 0.0f, nullptr);
    // Delayed so that the pawns are on their cells, with their arrival numbers set, before the
    // drawing order is worked out.
    Invoke("SortAllPawnOnBoard", SortDelay, [this] { SortAllPawnOnBoard(); });
}

// Fills one seat from its record. For the device's own seat it also turns the table and clears the
// empty seats, so the home position read further down is already the new one.
void SGameController::SetPlayerData(const app::LPlayerData& data) {
    if (data.Pos < 0 || data.Pos > 3 || data.Pos >= static_cast<int>(Players.size())) {
        spdlog::warn("{}::{}::invalid:::Player Position::::Data \n{}", Now(), TypeName(), app::ToJson(data));
        return;
    }
    LPlayerController& seat = *Players[static_cast<std::size_t>(data.Pos)];
    seat.SetData(data);
    std::string mine;
    mine = DeviceUserId();
    const bool isMine = !mine.empty() && seat.UserId() == mine;
    seat.SetIsMine(isMine);
    if (isMine) {
        if (IsOnlineGame() && data.state == PlayerState::ACTIVE) {
            ShowChatButton();
            if (EvenOddPanel) EvenOddPanel->SetActive(tableInfo.IsEvenOddEnable);
            SetEvenOddStatus(data.EOCount);
        }
        SetPlayersTransformPosition(data.Pos, false);
        SetPlayerAsEmptyOrTakeSeat();
    }
    // The home position is the screen slot given by MoveSeatTo, so colour and name panel follow
    // the place on the screen and not the seat number.
    const int home = std::clamp(seat.HomePosition(), 0, 3);
    const app::PinColor color = BoardColorIndexList[static_cast<std::size_t>(home)];
    seat.SetPlayerColor(color);
    seat.SetPawnColor(color);
    seat.SetDicePanelColor(GetColor(color));
    const std::string name = data.Name.value_or("");
    if (SHomePanel* panel = GetHomePanel(home))
        panel->SetName(app::Extensions::CharCount(name) > 10 ? app::Extensions::ToShortner(name, 10) : name);
    // One pawn a seat in this game, so only the first record counts.
    if (!data.PawnData.empty()) SetPawnPosition(seat, data.PawnData.front());
    // Follows the pawn's placement because SetWinRank changes the state to WIN, and
    // SetPawnPosition places a pawn only for an ACTIVE seat.
    if (data.WinRank != 0) SetWinRank({seat.UserId(), data.WinRank});
}

// Rank 0 stands for a player who has not finished and leaves the seat untouched.
void SGameController::SetWinRank(const table::PlayerRankModel& data) {
    if (data.Rank == 0) return;
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat) return;
    seat->SetState(PlayerState::WIN);
    seat->SetRank(data.Rank);
    seat->SetRankImage(data.Rank);
}

// ---- pawn placement ---------------------------------------------------------------------

int SGameController::GetPinHomeIndex(int PlayerPosition) const {
    // A seat missing from the map falls back to its own number, held within 0 to 3.
    auto it = PinHomePositions.find(PlayerPosition);
    return it == PinHomePositions.end() ? std::clamp(PlayerPosition, 0, 3) : it->second;
}

// Start slots and pawns have different parents, so the slot's place goes through world space into
// the pawn layer. Without a slot or layer the result is the layer's origin.
Vec2 SGameController::StartSlotPosition(int position) const {
    const engine::Node* slot = defaultPinPosition ? defaultPinPosition->GetPosition(GetPinHomeIndex(position)) : nullptr;
    if (!slot || !PawnLayer) return {};
    return PawnLayer->WorldToLocal(slot->WorldPosition());
}

// Shows the start area while at least one active seat has its pawn waiting, and hides it once the
// last one has entered.
void SGameController::ValidatePinHome() {
    if (!defaultPinPosition) return;
    bool waiting = false;
    for (LPlayerController* seat : GetActivePlayers())
        if (!seat->Pawns.empty() && seat->Pawns.front()->Position() == -1) waiting = true;
    defaultPinPosition->SetActive(waiting);
}

void SGameController::SetPawnDefaultPosition() {
    for (LPlayerController* seat : GetActivePlayers()) {
        for (Pawn* pawn : seat->Pawns) {
            pawn->GlideTo(StartSlotPosition(seat->Position()), 0.0f, nullptr);
            pawn->SetAsDefault(false);
        }
    }
    if (defaultPinPosition && !defaultPinPosition->IsActive()) ValidatePinHome();
}

// Puts a pawn where a stored or server record says, without a walk. An index the seat has no pawn
// for is ignored, and a seat that is not ACTIVE gets the owner's id on its pawn but no placement.
void SGameController::SetPawnPosition(LPlayerController& player, const app::LPawnDataModel& pawnData) {
    if (pawnData.Index < 0 || pawnData.Index >= static_cast<int>(player.Pawns.size())) return;
    Pawn& pawn = *player.Pawns[static_cast<std::size_t>(pawnData.Index)];
    pawn.SetUserId(player.UserId());
    if (player.State() != PlayerState::ACTIVE) return;
    // Tells GameStartAnimation that the pawns have been placed from records, so it does not send
    // them back to the start area.
    IsTokenSet = true;
    // Whatever lies outside the path is treated like -1: the pawn waits in its start slot.
    if (pawnData.Position == -1 || pawnData.Position < 0 || pawnData.Position >= static_cast<int>(Path.size())) {
        pawn.GlideTo(StartSlotPosition(player.Position()), 0.0f, nullptr);
        pawn.SetAsDefault(false);
    } else {
        pawn.SetAsDefault(false);
        pawn.SetPosition(pawnData.Position);
        SCell& cell = *Path[static_cast<std::size_t>(pawnData.Position)];
        auto h = pawn.GetHandleAs<Pawn>();
        auto c = cell.GetHandleAs<SCell>();
        // The pawn joins the cell when the move reports its end, since joining starts the cell's
        // own arranging tweens. The handles cover a node destroyed before then.
        SPawnMotion::Move(pawn, cell, 0.0f, false, [h, c] {
            if (h && c) c->AddPinToTile(*h);
        });
    }
    if (defaultPinPosition && !defaultPinPosition->IsActive()) ValidatePinHome();
}

// Lists the visible pawns that have entered, sorted by board index and, within a cell, by arrival.
// The stable sort keeps full ties in the order of Pawns, so the drawing order does not flicker
// between calls.
std::vector<Pawn*> SGameController::PawnsOnBoard() const {
    std::vector<Pawn*> out;
    for (Pawn* p : Pawns)
        if (p && p->Position() != -1 && p->ActiveSelf()) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [](const Pawn* a, const Pawn* b) {
        if (a->SortIndexOnBoard() != b->SortIndexOnBoard()) return a->SortIndexOnBoard() < b->SortIndexOnBoard();
        return a->SortIndexOnCell() < b->SortIndexOnCell();
    });
    return out;
}

void SGameController::SortAllPawnOnBoard() {
    // Later siblings draw on top: pawns nearer the bottom of the board, and later arrivals, cover the others.
    const auto order = PawnsOnBoard();
    for (std::size_t i = 0; i < order.size(); ++i) order[i]->SetSiblingIndex(static_cast<int>(i));
    // The sync display stays up until the pawns are in order; SyncGameData relies on this when it
    // has placed pawns.
    if (syncLoader_) syncLoader_->SetActive(false);
}

// Moves a single pawn to its rank in the full order, which is enough after each step of a walk. A
// pawn that has not entered is not in the list and stays as it is.
void SGameController::SortPawnOnBoard(Pawn& pawn) {
    const auto order = PawnsOnBoard();
    auto it = std::find(order.begin(), order.end(), &pawn);
    if (it != order.end()) pawn.SetSiblingIndex(static_cast<int>(it - order.begin()));
}

// ---- the start display --------------------------------------------------------------------

void SGameController::GameStartAnimation() {
    HideWaitingToast();
    // No record has placed a pawn, so this is a fresh game: the seated players become active and
    // their pawns go to the start area.
    if (!IsTokenSet) {
        for (LPlayerController* seat : GetPlayers()) {
            seat->SetState(PlayerState::ACTIVE);
            if (IsLocalGame()) seat->SetActiveSkipTurnOption(false);
        }
        for (LPlayerController* seat : GetActivePlayers())
            for (Pawn* pawn : seat->Pawns) {
                pawn->GlideTo(StartSlotPosition(seat->Position()), 0.0f, nullptr);
                pawn->SetAsDefault(false);
                pawn->SetUserId(seat->UserId());
            }
    }
    if (defaultPinPosition) ValidatePinHome();
    GameSound::Play(AUDIO::GAME_START_BEEP);
    ShowStartCountdown(true);
    if (IsOnlineGame() && GetMePlayer()) {
        if (BtnChat) BtnChat->SetActive(true);
        if (EvenOddPanel) EvenOddPanel->SetActive(tableInfo.IsEvenOddEnable);
        SetReadyButton(false, false);
        for (LPlayerController* seat : GamePlayers) seat->SetAsReady(false);
    }
    // The match copies state, owner and pawn position from the seats, so it is made only after the
    // code above has set them.
    if (IsLocalGame()) EnsureMatch();
    if (source_) source_->Start();
}

// ---- turns --------------------------------------------------------------------------------

void SGameController::EnsureMatch() {
    // Called at the start display and again before each local turn; the match made first is kept.
    if (local_) return;
    // Draws a seed from the system unless a seed or a random function was set beforehand.
    if (!random_) SetRandomSeed(std::random_device{}());
    std::vector<SSeat> seats;
    std::vector<table::SeatInfo> info;
    for (LPlayerController* s : GetPlayers()) {
        SSeat seat;
        seat.UserId = s->UserId();
        seat.Name = s->PlayerName();
        // A player without a picture gets the source "1".
        seat.PicUrl = s->ProfilePicUrl().empty() ? "1" : s->ProfilePicUrl();
        seat.Pos = s->Position();
        seat.IsBot = s->IsBot();
        // The two state enums are matched by number, so their values must stay in step.
        seat.State = static_cast<SPlayerState>(static_cast<int>(s->State()));
        seat.Rank = s->Rank();
        // Carries a resumed pawn into the rules, so the match goes on from the cells shown on
        // screen.
        if (!s->Pawns.empty()) {
            seat.Position = s->Pawns.front()->Position();
            seat.IsWin = s->Pawns.front()->IsWin();
        }
        seats.push_back(seat);
        info.push_back(SeatInfo(*s));
    }
    SMatchOptions options;
    options.Level = tableInfo.Level;
    options.MaxPlayer = tableInfo.MaxPlayer;
    local_ = std::make_unique<SnakesLocalSource>(std::move(seats), std::move(info), options, random_);
    local_->SetObserver(observer_);
    // A source handed in from outside keeps its place and the local match stays idle beside it.
    if (!source_) SetSource(local_.get());
}

// At most one next step is pending: a new call replaces the earlier one, so two animations that
// end close together do not ask the source twice.
void SGameController::ScheduleTurn(float delay) {
    CancelInvoke("GetPlayerTurn");
    Invoke("GetPlayerTurn", delay, [this] { GetPlayerTurn(); });
}

// Asks the source for whatever comes next. In a device game that is the next player's turn; online
// the room source may report a turn, a roll, a move or the result. Once gameOver_ is set the chain
// ends here.
void SGameController::GetPlayerTurn() {
    spdlog::debug("{}::{}::::GetPlayerTurn::::", Now(), TypeName());
    if (gameOver_) return;
    for (LPlayerController* seat : GetActivePlayers()) seat->HideTurn();
    if (IsLocalGame()) EnsureMatch();
    if (source_) source_->RequestTurn();
}

// Rebuilds the screen's turn record from the source's report and hands the turn over. The total
// time and the remaining time are kept apart, because a player who returns in the middle of a turn
// sees the timer partly run down.
void SGameController::OnTurnStarted(const table::TurnStarted& step) {
    table::LTurnModel turn;
    turn.UserId = step.UserId;
    turn.Pos = step.Seat;
    turn.DiceNumber = step.DiceNumber;
    turn.SetTimer = step.Timed;
    turn.TableActionTime = step.TotalTime;
    turn.ActionTime = step.RemainingTime;
    if (const LPlayerController* seat = GetPlayer(step.UserId, -1)) turn.IsWin = seat->State() == PlayerState::WIN;
    // Filled on the first turn of a game and left as it is afterwards; StartGame empties it.
    if (turnPlayerList.empty())
        for (LPlayerController* s : GetPlayers()) turnPlayerList.push_back({s->UserId(), s->Position()});
    CurrentTurn = turn;
    HandOverTurn(turn);
}

void SGameController::OnRolled(const table::RollResult& roll) {
    if (!IsOnlineGame()) {
        // A forfeited or unusable roll passes the turn; a usable one is moved by the source next.
        if (roll.ThreeSixes || roll.Movable.empty()) ScheduleTurn(NoMoveTurnDelay);
        return;
    }
    // The server's roll: every seat sees the dice show it, then the move (or the next turn) follows.
    SetYourTurnPanel(false);
    LPlayerController* seat = GetPlayer("", roll.Seat);
    const bool usable = !roll.ThreeSixes && !roll.Movable.empty();
    // A usable roll has its move waiting in the room source, so the next step is asked for as soon
    // as the dice stops. A forfeited roll is left visible for NoMoveTurnDelay.
    const float after = usable ? 0.0f : NoMoveTurnDelay;
    if (seat && seat->IsMine()) SetActiveEvenOddPanel(false);
    if (!seat || !seat->diceController) {
        ScheduleTurn(after);
        return;
    }
    // The number must agree as well as the user. If the server answers with another number, the
    // dice is played again and shows the server's.
    if (seat->UserId() == ownRollUser_ && seat->diceController->DiceNumber() == roll.Dice) {
        // The device's own tap already played this roll.
        ownRollUser_.clear();
        ScheduleTurn(after);
        return;
    }
    ownRollUser_.clear();
    // One dice animation at a time for the table.
    for (LPlayerController* s : GamePlayers)
        if (s->diceController) s->diceController->StopRoll();
    auto self = GetHandleAs<SGameController>();
    seat->diceController->Init(
        roll.Dice,
        [self, after](int) {
            if (self) self->ScheduleTurn(after);
        },
        true, true);
    // Starts the animation prepared by Init through the same call a tap on the dice makes. The
    // callback given above then schedules the next step.
    seat->diceController->OnClickDiceButton();
}

// Walks the pawn to where the source says it goes. move.To is the end of the walk itself; a snake
// or ladder starting on that cell is followed afterwards in OnMoveDone.
void SGameController::OnMoved(const table::MoveResult& move) {
    LPlayerController* seat = GetPlayer("", move.Seat);
    if (!seat || seat->Pawns.empty()) {
        // Nothing to walk (the seat was vacated meanwhile): what comes next goes on.
        if (!IsLocalGame()) ScheduleTurn(MovedTurnDelay);
        return;
    }
    Pawn& pawn = *seat->Pawns.front();
    if (pawn.Position() != -1) pawn.SetDefaultScale(1.0f, 0.1f);
    // Held until the walk is over, because a rank must not show before the pawn has arrived.
    pendingMove_ = move;
    const int from = pawn.Position();
    // The pawn leaves its cell before the walk, so the pawns left behind spread out again at once.
    if (from >= 0 && from < static_cast<int>(Path.size())) Path[static_cast<std::size_t>(from)]->RemovePinToTile(&pawn);
    // The walk starts one cell on: from 4 to 7 it visits 5, 6 and 7. A waiting pawn has -1, and
    // MovePawn handles that by itself.
    MovePawn(*seat, pawn, from + 1, move.To);
}

void SGameController::OnSkipped(int) {
    if (IsLocalGame()) ScheduleTurn(NoMoveTurnDelay);
}

void SGameController::OnSeatLeft(const table::SeatLeft& left) {
    // The vacated seat's pending roll is dropped; when it was on turn the next seat plays.
    if (LPlayerController* s = GetPlayer("", left.Seat)) {
        // An automatic roll still pending for this seat would otherwise fire after the player has
        // gone.
        s->CancelInvoke("AutoDiceRoll");
        const bool rolling = s->diceController && s->diceController->IsRolling();
        if (s->diceController) s->diceController->StopRoll();
        // Online a roll being shown holds back what the room said next: that goes on now.
        if (rolling && !IsLocalGame()) ScheduleTurn(0.0f);
    }
    if (!IsLocalGame()) return;
    if (left.WasOnTurn || (source_ && source_->IsGameOver())) {
        // The result belongs to a walk that will not be finished, and the next OnMoveDone must not
        // read it.
        pendingMove_.reset();
        ScheduleTurn(NoMoveTurnDelay);
    }
}

void SGameController::OnGameEnded(const std::vector<gameui::LWinningDataModel>& rows) {
    gameOver_ = true;
    ShowResult(rows);
}

void SGameController::ResetTurnProperties() {
    onlineSixCount_ = 0;
    onlineGet6_ = false;
}

// Turns off the turn display and the pawn's ring on each seated player, so HandOverTurn can light
// exactly one.
void SGameController::ResetActiveTurn() {
    for (LPlayerController* seat : GetPlayers()) {
        seat->HideTurn();
        if (!seat->Pawns.empty()) seat->Pawns.front()->SetIsEnableRotation(false);
    }
}

// Takes the turn message. No data means that only the menu button is shown again. Online the
// SetTimer flag tells a real turn from a mere change of the pending number, and a real turn goes
// through the room source to arrive later in OnTurnStarted.
void SGameController::SetPlayerTurn(const std::optional<table::LTurnModel>& data) {
    if (BtnMenu) BtnMenu->SetActive(true);
    if (!data) return;
    if (!IsOnlineGame()) {
        HandOverTurn(*data);
        return;
    }
    if (tableRefused_) return;
    if (!data->SetTimer) {
        // Only the number of the pending roll changed (the answer to the number chooser).
        spdlog::debug("{}::{}::::::Update Dice Number::::{}:::DiceNumber::{}", Now(), TypeName(), data->UserId,
                      data->DiceNumber);
        LPlayerController* seat = GetPlayer(data->UserId, -1);
        if (!seat) return;
        if (seat->diceController) seat->diceController->SetDiceNumber(data->DiceNumber);
        if (roomSource_) roomSource_->OnServerDiceNumber(data->UserId, data->DiceNumber);
        // The changed number is the server's answer to a choice, so the device's player may choose
        // again; for another seat the chooser closes.
        OpenNumberChooser(seat->IsMine());
        return;
    }
    if (roomSource_) roomSource_->OnServerTurn(*data);
}

// Shows whose turn it is and connects the dice. Other seats are reset first, so no dice from an
// earlier turn stays live. Both modes end in OnPlayerDiceRolled, the online one with a timer.
void SGameController::HandOverTurn(const table::LTurnModel& turn) {
    if (BtnMenu) BtnMenu->SetActive(true);
    const table::LTurnModel* data = &turn;
    ResetActiveTurn();
    for (LPlayerController* seat : GetActivePlayers())
        if (seat->UserId() != data->UserId && seat->diceController) seat->diceController->Reset(false);
    LPlayerController* seat = GetPlayer(data->UserId, -1);
    if (!seat) return;
    // Players sharing a device see the ring on whoever is on turn; at an online table it marks
    // only the device's own turn.
    const bool ring = IsLocalGame() || (IsOnlineGame() && seat->IsMine());
    if (ring && !seat->Pawns.empty()) seat->Pawns.front()->SetIsEnableRotation(true);
    if (IsLocalGame()) {
        GameSound::Play(AUDIO::TURN);
        seat->SetTurn(data->DiceNumber, [this](table::DiceRollData roll) { OnPlayerDiceRolled(roll); });
        return;
    }
    // Online: the timed turn; the server moves the pawn by itself.
    spdlog::debug("{}::{}::::::SetPlayerTurn::::{}", Now(), TypeName(), data->UserId);
    // A roll remembered from an earlier turn must not make OnRolled skip the animation of a new
    // one.
    ownRollUser_.clear();
    // Opens the even and odd switches at each online turn, whoever plays; they close again when
    // the device's own roll is made or shown.
    if (EvenOddCount > 0) SetActiveEvenOddPanel(true);
    if (!seat->IsMine()) {
        SetYourTurnPanel(false);
        OpenNumberChooser(false);
    } else {
        game::GameServices::VibrateDevice();
        GameSound::Play(AUDIO::TURN);
        SetYourTurnPanel(true);
        OpenNumberChooser(true);
    }
    seat->SetTurn(
        data->DiceNumber, static_cast<float>(data->TableActionTime), static_cast<float>(data->ActionTime), nullptr,
        [this](table::DiceRollData roll) { OnPlayerDiceRolled(roll); }, true);
    // With auto-roll on, the server rolls for the seat.
    if (seat->IsMine() && toggleAutoDiceRoll && toggleAutoDiceRoll->IsOn() && seat->diceController)
        seat->diceController->SetIsInteractable(false);
}

// The dice's callback. It closes the chooser and passes the roll to the source by seat position;
// the result comes back through OnRolled.
void SGameController::OnPlayerDiceRolled(const table::DiceRollData& data) {
    spdlog::debug("{}::{}::OnPlayerDiceRolled:::UserId:::{}:DiceNumber::{}", Now(), TypeName(), data.UserId,
                  data.DiceNumber);
    SetYourTurnPanel(false);
    OpenNumberChooser(false);
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat || !source_) return;
    if (IsOnlineGame()) {
        // The device's own tap: the roll goes to the server, which moves the pawn.
        if (!seat->IsMine()) return;
        SetActiveEvenOddPanel(false);
        // Remembered before the source is told, so that OnRolled finds it even if the report comes
        // back at once, and does not play the same roll twice.
        ownRollUser_ = seat->UserId();
    }
    source_->Roll(seat->Position(), data.DiceNumber);
}

void SGameController::OnDiceRollResponse(const table::DiceRollData& data) {
    if (tableRefused_) return;
    SetYourTurnPanel(false);
    if (!GetPlayer(data.UserId, -1)) return;
    // The roll is shown when the room source reports it (after what is still being shown).
    if (roomSource_ && IsOnlineGame()) roomSource_->OnServerRoll(data);
}

void SGameController::FindMoveablePawn(LPlayerController& player, int DiceNumber) {
    // One pawn: the source moves it by itself whenever the roll can be used.
    PlayAIMove(player, DiceNumber);
}

// Takes the pawn the source suggests, and does nothing when it suggests none. The dice number is
// not needed, since the source knows the pending roll.
void SGameController::PlayAIMove(LPlayerController& player, int) {
    if (!source_) return;
    if (const auto pawn = source_->SuggestMove(player.Position())) source_->Move(player.Position(), *pawn);
}

// A tap on a pawn counts in device games only, and the source is given the pawn's number to decide
// on.
void SGameController::OnPawnClick(Pawn& pawn, int) {
    if (IsOnlineGame() || !source_) return;  // the server moves pawns by itself
    if (LPlayerController* seat = GetPlayer(pawn.UserId(), -1)) source_->Move(seat->Position(), pawn.ID());
}

// A device game passes the choice on to its source, while an online move is reported to the room
// source.
void SGameController::SetMovePawnData(const table::PawnClickData& data) {
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat || seat->Pawns.empty()) return;
    if (!IsOnlineGame()) {
        if (source_) source_->Move(seat->Position(), data.Index);
        return;
    }
    if (tableRefused_) return;
    // The server's walk: checked against the rules' mirror, then walked when the source reports it.
    if (roomSource_) roomSource_->OnServerMove(data);
}

// Walks one cell per call and calls itself from the end of each step. `source` is the next cell
// and `target` the last one: 5 and 7 give steps to 5, 6 and 7, then a call with 8 and 7 that ends
// the walk in OnMoveDone.
void SGameController::MovePawn(LPlayerController& player, Pawn& pawn, int source, int target) {
    const engine::Color color = app::ApplicationManager::GetColor(player.PlayerColor());
    auto seatH = player.GetHandleAs<LPlayerController>();
    auto pawnH = pawn.GetHandleAs<Pawn>();
    if (pawn.Position() == -1) {
        // Entering always lands on cell 1, whatever the roll.
        if (Path.empty()) return;
        GameSound::Play(AUDIO::OPEN_PAWN);
        SCell& first = *Path.front();
        auto cellH = first.GetHandleAs<SCell>();
        SPawnMotion::Move(pawn, first, moveDelay, false, [this, seatH, pawnH, cellH, color] {
            if (!seatH || !pawnH || !cellH) return;
            // The position changes on arrival, not at the start, so until then the pawn still
            // counts as waiting.
            pawnH->SetPosition(0);
            cellH->Blink(color);
            SortPawnOnBoard(*pawnH);
            OnMoveDone(*seatH, *pawnH, *cellH);
        });
        return;
    }
    // Past the target the walk is over, and the pawn stands on the target cell.
    if (target < source) {
        if (target >= 0 && target < static_cast<int>(Path.size()))
            OnMoveDone(player, pawn, *Path[static_cast<std::size_t>(target)]);
        return;
    }
    if (source < 0 || source >= static_cast<int>(Path.size())) return;
    SCell& cell = *Path[static_cast<std::size_t>(source)];
    auto cellH = cell.GetHandleAs<SCell>();
    SPawnMotion::Move(pawn, cell, moveDelay, true, [this, seatH, pawnH, cellH, color, source, target] {
        // The pieces may be destroyed during a step; the walk then simply stops here.
        if (!seatH || !pawnH || !cellH) return;
        GameSound::Play(AUDIO::MOVE_PAWN);
        pawnH->SetPosition(cellH->Id());
        cellH->Blink(color);
        SortPawnOnBoard(*pawnH);
        MovePawn(*seatH, *pawnH, source + 1, target);
    });
}

// Ends a walk: the pawn joins the cell, a win or rank is shown, and a snake or ladder is followed.
// The next step is scheduled here only for a plain cell; after a slide FinishSlide does it, so the
// turn does not pass while the pawn is still moving.
void SGameController::OnMoveDone(LPlayerController& player, Pawn& pawn, SCell& cell) {
    cell.AddPinToTile(pawn);
    if (cell.Type() == SCellType::WinBox) {
        GameSound::Play(AUDIO::PAWN_AT_WIN_BOX);
        pawn.SetIsWin(true);
        if (auto* burst = cell.FindAs<gameui::WinBoxBurst>("WinParticle")) burst->Play();
    }
    // Taken out and cleared, so a walk that ends without a stored result does not read the rank of
    // an earlier one.
    const table::MoveResult move = pendingMove_.value_or(table::MoveResult{});
    pendingMove_.reset();
    if (move.Rank > 0) {
        // Keeps the current turn record in line with the seat, which SetWinRank is about to mark
        // as finished.
        if (CurrentTurn) CurrentTurn->IsWin = true;
        GameWinRank = std::max(GameWinRank, move.Rank);
        SetWinRank({player.UserId(), move.Rank});
        player.HideTurn();
    }
    auto seatH = player.GetHandleAs<LPlayerController>();
    auto pawnH = pawn.GetHandleAs<Pawn>();
    auto headH = cell.GetHandleAs<SCell>();
    // A snake or ladder whose end is not on the path is ignored and the cell counts as a plain
    // one.
    const bool toValid = cell.ToPos() >= 0 && cell.ToPos() < static_cast<int>(Path.size());
    // The slide takes over the pawn: the cell's short settling tweens must not pull it back.
    if ((cell.IsSnake() || cell.IsLadder()) && toValid) engine::TweenManager::Instance().KillTweensOf(pawn);
    if (cell.IsSnake() && toValid) {
        SCell& targetCell = *Path[static_cast<std::size_t>(cell.ToPos())];
        auto targetH = targetCell.GetHandleAs<SCell>();
        GameSound::Play(AUDIO::SNAKE_BITE);
        // The points were taken in world space when the level was applied; the
        // screen may have been laid out again since (resize, UI scale), so read
        // them from the waypoint objects now.
        if (LevelInfo && tableInfo.Level >= 0 && tableInfo.Level < static_cast<int>(LevelsTransform.size()))
            for (const Info& sn : LevelInfo->Snakes)
                if (sn.From == cell.Id() + 1)
                    cell.SetSnakePath(LevelsTransform[static_cast<std::size_t>(tableInfo.Level)]->WorldPath(sn.Index));
        std::vector<Vec2> points = cell.SnakePath();
        // Without waypoints the slide has the tail as its single point, so the pawn still ends in
        // the right place.
        if (points.empty()) points.push_back(targetCell.WorldPosition());
        SPawnMotion::Slide(pawn, std::move(points), biteDelay, [this, seatH, pawnH, headH, targetH] {
            if (seatH && pawnH && headH && targetH) FinishSlide(*seatH, *pawnH, *headH, *targetH);
        });
    } else if (cell.IsLadder() && toValid) {
        SCell& targetCell = *Path[static_cast<std::size_t>(cell.ToPos())];
        auto targetH = targetCell.GetHandleAs<SCell>();
        GameSound::Play(AUDIO::LADDER);
        // The climbing time grows with the jump count: a ladder with 3 jumps takes three times
        // LadderSecondsPerJump.
        const float jump = static_cast<float>(cell.LadderJump());
        engine::Node& node = pawn;
        // The pulse: the pawn grows to 1.5 at once and settles at 1.2 while it climbs.
        auto pulse = Tween::Sequence(node);
        pulse.Append(Tween::Scale(node, 1.5f, 0.01f));
        pulse.Append(Tween::Scale(node, 1.2f, jump * LadderScaleSecondsPerJump));
        // Cells and pawns share the same local units, so the cell's position can be used directly
        // for the pawn.
        Tween::Move(node, targetCell.Position(), jump * LadderSecondsPerJump)
            .OnComplete([this, seatH, pawnH, headH, targetH] {
                if (seatH && pawnH && headH && targetH) FinishSlide(*seatH, *pawnH, *headH, *targetH);
            });
    } else {
        // Online this lets the room source report what the server said next.
        ScheduleTurn(MovedTurnDelay);
    }
    // Runs while a slide may still be under way; FinishSlide sorts again once the pawn is on its
    // final cell.
    SortAllPawnOnBoard();
    if (defaultPinPosition && defaultPinPosition->IsActive()) ValidatePinHome();
}

// Moves the pawn's membership from the head cell to the end cell. The very short move first brings
// it exactly onto the cell, since a slide ends at the last drawn point, which may lie off the
// centre.
void SGameController::FinishSlide(LPlayerController& /*player*/, Pawn& pawn, SCell& head, SCell& targetCell) {
    // Removed without a new layout, so the pawn is in no cell's list during the last short move.
    head.RemovePin(pawn);
    auto pawnH = pawn.GetHandleAs<Pawn>();
    auto targetH = targetCell.GetHandleAs<SCell>();
    SPawnMotion::Move(pawn, targetCell, 0.01f, false, [this, pawnH, targetH] {
        if (!pawnH || !targetH) return;
        pawnH->SetPosition(targetH->Id());
        targetH->AddPinToTile(*pawnH);
        SortAllPawnOnBoard();
        ScheduleTurn(MovedTurnDelay);
    });
}

// ---- end of the game ------------------------------------------------------------------------

void SGameController::SetWinner(const std::vector<gameui::LWinningDataModel>& WinningDataList) {
    if (IsOnlineGame() && roomSource_ && source_ == roomSource_.get()) {
        // The server's result: shown once the last move has been walked.
        roomSource_->OnServerResult(WinningDataList);
        return;
    }
    ShowResult(WinningDataList);
}

// Closes the turn displays and opens the result dialog. gameOver_ and the cancelled call together
// stop the turn chain, whichever way the result came in. Its button leads to LeavePlayerResponse.
void SGameController::ShowResult(const std::vector<gameui::LWinningDataModel>& WinningDataList) {
    ResetActiveTurn();
    OpenNumberChooser(false);
    SetActiveEvenOddPanel(false);
    gameOver_ = true;
    CancelInvoke("GetPlayerTurn");
    GameSound::Play(AUDIO::WIN_PLAYER);
    auto self = GetHandleAs<SGameController>();
    auto back = [self] {
        if (self) self->LeavePlayerResponse();
    };
    // Without an own seat the id stays empty and no row is marked as the device's.
    const LPlayerController* me = GetMePlayer();
    const std::string myId = me ? me->UserId() : std::string();
    if (IsLocalGame()) OpenResultDialog(WinningDataList, back, "", "", true, myId);
    else OpenResultDialog(WinningDataList, back, HandId, tableInfo.TableCharge.value_or(""), false, myId);
}

// Leaves the table once per game; leftTable_ swallows the later calls, for example the dialog's
// button after the room has already answered. The first way out that applies is taken: the OnLeave
// hook, then the room, then loading the lobby directly.
void SGameController::LeavePlayerResponse() {
    CancelInvoke("LeaveRefusedTable");
    if (leftTable_) return;
    leftTable_ = true;
    SetReadyButton(false, false);
    if (OnLeave) {
        OnLeave();
        return;
    }
    // Online the room is left first (the room's end loads the lobby).
    if (IsOnlineGame() && room_) {
        room_->LeaveRoomAndLoadLobby();
        return;
    }
    game::GameServices::Load(std::string(app::Constant::SCENE_LOBBY));
}

// Empties a seat on screen and then tells the source. The pawn is taken off its cell first, so the
// pawns that stay are laid out again without it.
void SGameController::StandUpPlayerResponse(const table::PlayerInfoModel& data) {
    LPlayerController* seat = GetPlayer("", data.Pos);
    if (!seat) return;
    if (seat->IsMine() && defaultPinPosition) defaultPinPosition->SetActive(false);
    if (SHomePanel* panel = GetHomePanel(std::clamp(seat->HomePosition(), 0, 3))) panel->SetName("");
    seat->SetAsDefault();
    seat->SetAsLeft();
    for (Pawn* pawn : seat->Pawns) {
        if (pawn->Position() != -1) {
            auto cell = std::find_if(Path.begin(), Path.end(), [&](SCell* c) { return c->Id() == pawn->CellId(); });
            if (cell != Path.end()) (*cell)->RemovePinToTile(pawn);
        }
        pawn->SetAsDefault(false);
        pawn->Reset();
        pawn->SetAsActive(false);
    }
    // Comes last, so the seat is already cleared when the source reports the departure and perhaps
    // passes the turn. After the end of the game there is no turn to pass.
    if (source_ && !gameOver_) source_->Leave(data.Pos);
}

// ---- a room's table ------------------------------------------------------------------------

namespace {
// The order counts: index 0 is the number 1, and the binding below adds one to the index.
constexpr std::array<const char*, 6> kNumberToggles{"toggleOne", "toggleTwo", "toggleThree",
                                                    "toggleFour", "toggleFive", "toggleSix"};
}  // namespace

// Each block runs only while its pointer is still null, so the listeners are added once although
// OnEnable can run many times. That differs from the menu button, whose listener is removed and
// added again.
void SGameController::BindOnlineControls() {
    if (!TxtHandId) TxtHandId = FindDeepAs<engine::Text>("TxtHandId");
    if (!toggleAutoDiceRoll) {
        toggleAutoDiceRoll = FindDeepAs<engine::Toggle>("toggleAutoDiceRoll");
        // The switch and its label show together.
        AutoDiceRollPanel = FindDeep("AutoDiceRollPanel");
        // A layout without the surrounding panel shows and hides the switch alone.
        if (!AutoDiceRollPanel) AutoDiceRollPanel = toggleAutoDiceRoll;
        if (toggleAutoDiceRoll)
            toggleAutoDiceRoll->OnValueChanged.AddListener([this](bool on) { OnAutoDiceRollChanged(on); });
    }
    if (!BtnReady) {
        BtnReady = FindDeepAs<engine::Button>("BtnReady");
        if (BtnReady) BtnReady->OnClick.AddListener([this] { OnClickReadyButton(); });
    }
    if (!EvenOddPanel) {
        EvenOddPanel = FindDeep("EvenOddPanel");
        toggleEven = FindDeepAs<engine::Toggle>("toggleEven");
        toggleOdd = FindDeepAs<engine::Toggle>("toggleOdd");
        BtnEvenOdd = FindDeepAs<engine::Button>("BtnEvenOdd");
        txtEvenOddStatus = FindDeepAs<engine::Text>("txtEvenOddStatus");
        // Even and odd exclude each other; switching one on switches the other off.
        if (toggleEven)
            toggleEven->OnValueChanged.AddListener([this](bool on) {
                // Switched off without notice, so one tap leads to one SetEvenOdd and not to a
                // second one from the other switch.
                if (on && toggleOdd) toggleOdd->SetIsOnWithoutNotify(false);
                SetEvenOdd();
            });
        if (toggleOdd)
            toggleOdd->OnValueChanged.AddListener([this](bool on) {
                // The same exclusion from the other side, again silent.
                if (on && toggleEven) toggleEven->SetIsOnWithoutNotify(false);
                SetEvenOdd();
            });
        if (BtnEvenOdd) BtnEvenOdd->OnClick.AddListener([this] { EnableEvenOddOption(); });
    }
    if (!diceNumberMasterPanel) {
        diceNumberMasterPanel = FindDeep("DiceNumberMasterPanel");
        if (diceNumberMasterPanel)
            for (std::size_t i = 0; i < kNumberToggles.size(); ++i)
                if (auto* t = diceNumberMasterPanel->FindDeepAs<engine::Toggle>(kNumberToggles[i])) {
                    const int number = static_cast<int>(i) + 1;
                    t->OnValueChanged.AddListener([this, number](bool on) {
                        // chooserUsable_ is cleared by the first choice, so a second number tapped
                        // before the answer is ignored.
                        if (on && chooserUsable_) OnSelectDiceNumber(number);
                    });
                }
    }
}

bool SGameController::IsReadyButtonShown() const { return BtnReady && BtnReady->ActiveSelf(); }

bool SGameController::IsEvenOddUsable() const { return toggleEven && toggleEven->Interactable(); }

// The state is stored even when the layout has no button, because OnClickReadyButton sends its
// opposite.
void SGameController::SetReadyButton(bool shown, bool isReady) {
    readyState_ = isReady;
    if (!BtnReady) return;
    BtnReady->SetActive(shown);
    // Not ready: a green "READY" to press; ready: a quiet "WAITING" the player may press to take back.
    BtnReady->SetSprite(isReady ? "button_secondary" : "button_primary");
    if (auto* label = BtnReady->FindDeepAs<engine::Text>("TxtReady")) label->SetText(isReady ? "NOT READY" : "READY");
}

void SGameController::OnClickReadyButton() {
    // The button changes only when the server confirms.
    if (room_) room_->OnClickReadyButton(!readyState_);
}

// Tells the room, and locks the dice when the device's player is on turn at that moment.
// HandOverTurn does the same for turns that begin later. Switching off does not unlock the dice of
// the running turn.
void SGameController::OnAutoDiceRollChanged(bool on) {
    if (room_) room_->SetAutoDiceRoll(on);
    const LPlayerController* me = GetMePlayer();
    if (on && me && me->diceController && CurrentTurn && CurrentTurn->UserId == me->UserId())
        me->diceController->SetIsInteractable(false);
}

void SGameController::OpenNumberChooser(bool usable) {
    // Offered only where the table lets the player choose the number.
    if (!tableInfo.IsEnableDiceNumber) usable = false;
    chooserUsable_ = usable;
    if (!diceNumberMasterPanel) return;
    // Shown while the device player's turn waits for the roll.
    diceNumberMasterPanel->SetActive(usable);
    for (const char* name : kNumberToggles)
        if (auto* t = diceNumberMasterPanel->FindDeepAs<engine::Toggle>(name)) {
            // Cleared without notice, so opening the chooser does not count as choosing a number.
            t->SetIsOnWithoutNotify(false);
            t->SetInteractable(usable);
        }
    // The layer is the reverse of usable: while it is active it covers the numbers.
    if (engine::Node* layer = diceNumberMasterPanel->FindDeep("InteractLayer")) layer->SetActive(!usable);
}

// Locks the chooser and sends the number. The answer arrives in SetPlayerTurn as a turn without a
// timer, which sets the dice number and opens the chooser again.
void SGameController::OnSelectDiceNumber(int number) {
    // One choice per opening; the answer is the turn's new number (the event layer blocks until then).
    chooserUsable_ = false;
    if (diceNumberMasterPanel)
        if (engine::Node* layer = diceNumberMasterPanel->FindDeep("InteractLayer")) layer->SetActive(true);
    if (room_) room_->OnSelectDiceNumber(number);
}

// Shows the uses left and sets both switches to match: with 0 left they are locked and off, with 1
// or more they can be used.
void SGameController::SetEvenOddStatus(int count) {
    EvenOddCount = count;
    if (txtEvenOddStatus) txtEvenOddStatus->SetText(fmt::format("{} Left", count));
    for (engine::Toggle* t : {toggleEven, toggleOdd})
        if (t) {
            t->SetInteractable(count > 0);
            if (count <= 0) t->SetIsOnWithoutNotify(false);
        }
}

// With nothing left SetEvenOddStatus has already locked the switches, and a new turn must not open
// them.
void SGameController::SetActiveEvenOddPanel(bool usable) {
    if (EvenOddCount <= 0) return;
    for (engine::Toggle* t : {toggleEven, toggleOdd})
        if (t) {
            t->SetInteractable(usable);
            if (!usable) t->SetIsOnWithoutNotify(false);
        }
}

// Sends EVEN, ODD or, with both switches off, ALL. The even switch stands for both in the test,
// since the two are always locked and opened together. A locked switch sends nothing.
void SGameController::SetEvenOdd() {
    if (!toggleEven || !toggleEven->Interactable() || !room_) return;
    app::NumberChoice choice = app::NumberChoice::ALL;
    if (toggleEven->IsOn()) choice = app::NumberChoice::EVEN;
    else if (toggleOdd && toggleOdd->IsOn()) choice = app::NumberChoice::ODD;
    room_->SetEvenOdd(choice);
}

// Offers the purchase only when no uses are left. The right to buy is checked first, then the
// balance, and the question comes last; the balance on screen changes only when the room's answer
// reaches UpdateEvenOdd.
void SGameController::EnableEvenOddOption() {
    const LPlayerController* me = GetMePlayer();
    if (!me || EvenOddCount != 0) return;
    if (!me->IsCanBuyEvenOdd()) {
        ShowToast("Out of Even-Odd Powerups!", true);
        return;
    }
    // Without a readable profile the balance counts as 0, so a price above 0 is refused.
    std::int64_t balance = 0;
    if (game::GameServices::PreferencesPresent("the user profile"))
        if (const auto profile = app::PreferenceManager::GetUserProfile()) {
            balance = static_cast<std::int64_t>(tableInfo.playType == app::PlayType::FUN ? profile->FunCoins
                                                                                          : profile->Coins);
        }
    if (balance < tableInfo.EvenOddCost) {
        ShowToast("Insufficient coin to subscribe Even-Odd powerups!", true);
        return;
    }
    auto self = GetHandleAs<SGameController>();
    // Copied, so the price sent is the one the player was shown even if the table record changes
    // while the question is open.
    const int cost = tableInfo.EvenOddCost;
    game::GameServices::Confirm(
        "Shop",
        fmt::format("Even-Odd powerups subscription cost is {}Coins.\nYou will get {} chance to play!\n Do you want "
                    "to subscribe?",
                    cost, tableInfo.EvenOddCount),
        "Subscribe", "Cancel", [self, cost] {
            if (self && self->room_) self->room_->PurchasesEvenOdd(cost);
        });
}

// Handles both a used chance and a purchase. A purchase also brings the new balance, which goes to
// the seat and, for the device's own player, into the stored profile; the count of uses is updated
// in both cases.
void SGameController::UpdateEvenOdd(const table::EvenOddDataModel& data, bool IsPurchases) {
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat) return;
    if (IsPurchases) {
        seat->SetCoins(data.Coins);
        if (seat->IsMine() && game::GameServices::PreferencesPresent("the user profile"))
            if (auto profile = app::PreferenceManager::GetUserProfile()) {
                auto& balance = tableInfo.playType == app::PlayType::FUN ? profile->FunCoins : profile->Coins;
                // data.Coins is the balance after the purchase, not the price, so it replaces the
                // stored value.
                balance = static_cast<double>(data.Coins);
                if (!app::PreferenceManager::SetUserProfile(*profile))
                    spdlog::error("{}::{}::the new chip balance could not be stored", Now(), TypeName());
            }
        if (seat->IsMine()) ShowToast("Successfully subscribed!", true);
    }
    if (seat->IsMine()) SetEvenOddStatus(data.EOCount);
}

// A public table shows only the waiting time, while a private one also shows its room code and
// offers a way to leave.
void SGameController::SetWaitGameInfo(const table::PrivateGameDataModel& data) {
    if (tableInfo.gameType == app::GameType::ONLINE) {
        ShowWaitingToast("", data.ActionTime);
    } else if (tableInfo.gameType == app::GameType::PRIVATE) {
        auto self = GetHandleAs<SGameController>();
        ShowPrivateRoomInfo(data.ActionTime, data.RoomCode, [self] {
            if (self) self->GameLeaveRequest();
        });
    }
}

// The waiting displays close and the ready button appears while the device's own record is not
// ready. Other players' records have no effect here.
void SGameController::SetReadyButtonIsEnable(const std::vector<table::ReadyDataModel>& list) {
    HidePrivateRoomInfo();
    HideWaitingToast();
    const std::string mine = DeviceUserId();
    for (const auto& record : list)
        if (!mine.empty() && record.UserId == mine) SetReadyButton(!record.IsReady, readyState_);
}

void SGameController::SetReadyStatus(const table::ReadyDataModel& data) {
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat) return;
    // Passes the present visibility back in, so the message changes the state and neither shows
    // nor hides the button.
    if (seat->IsMine()) SetReadyButton(IsReadyButtonShown(), data.IsReady);
    seat->SetAsReady(data.IsReady);
}

// The id is kept as well as shown, because the result dialog receives it at the end of the game.
void SGameController::SetGameHandId(const table::HandIdDataModel& data) {
    HandId = data.HandId;
    if (TxtHandId) TxtHandId->SetText(HandId.empty() ? std::string() : "#" + HandId);
    if (AutoDiceRollPanel) AutoDiceRollPanel->SetActive(tableInfo.IsEnableAutoDiceRoll);
}

// Restarts the dice timer of a seat from the server's times; for the device's own seat the even
// and odd choice is closed by then.
void SGameController::SetPlayerDiceTimer(const table::PawnSelectenTimeDataModel& data) {
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat) return;
    if (seat->IsMine()) SetActiveEvenOddPanel(false);
    auto seatH = seat->GetHandleAs<LPlayerController>();
    seat->SetDiceTimer(data.DiceNumber, data.IsJoiner, static_cast<float>(data.TableActionTime),
                       static_cast<float>(data.ActionTime), [seatH] {
                           // There is no pawn to pick here: the ring of the seat's pawn goes off.
                           if (seatH && !seatH->Pawns.empty()) seatH->Pawns.front()->SetIsEnableRotation(false);
                       });
}

void SGameController::SetTurnSkip(const table::TurnSkipDataModel& data) {
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat) return;
    // Marks the skips one by one from 0: a count of 3 sets marks 0, 1 and 2.
    for (int i = 0; i < data.TurnSkiped; ++i) seat->SetSkipTurn(i);
}

// Leaves the pawns wherever the stopped tweens had brought them. Both callers therefore go on to
// place them from records.
void SGameController::StopPawnMotion() {
    for (Pawn* pawn : Pawns)
        if (pawn) engine::TweenManager::Instance().KillTweensOf(*pawn);
}

// Puts the board into the state the server sends, for example after the connection was lost. Pawns
// jump to their cells without a walk, and records for players not seated here are skipped.
void SGameController::SyncGameData(const std::vector<table::SyncGameDataModel>& list) {
    if (tableRefused_) return;
    if (syncLoader_) syncLoader_->SetActive(true);
    // An empty list brings no positions, so running walks and the cells' lists are left as they
    // are.
    if (!list.empty()) {
        StopPawnMotion();
        CancelInvoke("GetPlayerTurn");
        // The cells must be empty before the pawns join them again, or pawns that have moved would
        // stay listed on their old cells as well.
        ResetPath();
    }
    if (roomSource_) roomSource_->OnServerSync(list);
    // Records whether a pawn went onto a cell. If so, the delayed sort hides the loader; if each
    // listed pawn is waiting, it is hidden directly below.
    bool placed = false;
    for (const auto& record : list) {
        LPlayerController* seat = GetPlayer(record.UserId, -1);
        if (!seat) continue;
        // One pawn a seat: the records as sent; -1 waits in the seat's start-area slot.
        for (const auto& p : record.PawnData) {
            if (p.Index < 0 || p.Index >= static_cast<int>(seat->Pawns.size())) continue;
            Pawn& pawn = *seat->Pawns[static_cast<std::size_t>(p.Index)];
            pawn.SetUserId(seat->UserId());
            // Handled as in SetPawnPosition: a place outside the path means the start slot.
            if (p.Position < 0 || p.Position >= static_cast<int>(Path.size())) {
                pawn.GlideTo(StartSlotPosition(seat->Position()), 0.0f, nullptr);
                pawn.SetAsDefault(false);
                continue;
            }
            pawn.SetAsDefault(false);
            pawn.SetPosition(p.Position);
            SCell& cell = *Path[static_cast<std::size_t>(p.Position)];
            auto h = pawn.GetHandleAs<Pawn>();
            auto c = cell.GetHandleAs<SCell>();
            SPawnMotion::Move(pawn, cell, 0.0f, false, [h, c] {
                if (h && c) c->AddPinToTile(*h);
            });
            placed = true;
        }
    }
    if (placed) {
        // An earlier sort still pending would hide the loader too soon, so it is replaced by the
        // new one.
        CancelInvoke("SortAllPawnOnBoard");
        Invoke("SortAllPawnOnBoard", SyncSortDelay, [this] { SortAllPawnOnBoard(); });
    } else if (!list.empty() && syncLoader_) {
        syncLoader_->SetActive(false);
    }
    // Checked in any case, since the records may have sent pawns back to the start area or taken
    // the last one out of it.
    if (defaultPinPosition) ValidatePinHome();
}

}  // namespace pellino::snakes
