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
#include "engine/Tween.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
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
SGameController* g_instance = nullptr;

std::string Now() {
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::time(nullptr)));
}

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
    built_ = true;
    SSceneBuilder::Build(*this);
}

void SGameController::OnEnable() {
    g_instance = this;
    if (!built_) BuildScene();
    BindSharedScreens();
}

void SGameController::OnDisable() {
    if (g_instance == this) g_instance = nullptr;
    if (BtnMenu) BtnMenu->OnClick.RemoveAllListeners();
}

void SGameController::BindSharedScreens() {
    // The screens sit beside the game roots: search the whole scene.
    engine::Node* top = this;
    while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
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
        BtnMenu->OnClick.RemoveAllListeners();
        BtnMenu->OnClick.AddListener([this] { OpenMenu(); });
    }
    if (MenuDialog) {
        gameui::GameMenuController::Actions actions;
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
bool SGameController::IsPlayerGet6() const { return Match() ? Match()->IsPlayerGet6() : onlineGet6_; }
int SGameController::Player6Count() const { return Match() ? Match()->Player6Count() : onlineSixCount_; }
std::span<const DiceInfoData> SGameController::TurnSixCountList() const {
    if (const SnakesMatch* m = Match()) return m->TurnSixCountList();
    return {};
}

bool SGameController::IsLocalGame() const {
    return tableInfo.gameType == app::GameType::COMPUTER || tableInfo.gameType == app::GameType::LOCAL;
}
bool SGameController::IsOnlineGame() const {
    return tableInfo.gameType == app::GameType::ONLINE || tableInfo.gameType == app::GameType::PRIVATE;
}

void SGameController::SetRandomSeed(std::uint64_t seed) {
    ownRandom_ = std::make_unique<pellino::rules::SeededRandom>(seed);
    random_ = ownRandom_->AsFunction();
}
void SGameController::SetRandom(pellino::rules::RandomFn random) { random_ = std::move(random); }

void SGameController::SetObserver(table::GameObserver* observer) {
    observer_ = observer;
    if (local_) local_->SetObserver(observer);
}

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
    tableInfo.Plugin = std::string(app::Constant::PLUGIN_SNAKE_AND_LADDER);
    // No picture until a level is applied.
    if (sLevelController) sLevelController->SetActive(false);
    SetGameMaxPlayers(4);
    SetPlayerPosition({{0}, {1}, {2}, {3}});
    if (BtnChat) BtnChat->SetActive(false);
    SetYourTurnPanel(false);
    if (syncLoader_) syncLoader_->SetActive(false);
    SetBoardUI(tableInfo.pinColor, tableInfo.gameType);
    if (source_ == local_.get()) source_ = nullptr;
    local_.reset();
    gameOver_ = false;
    CurrentTurn.reset();
    turnPlayerList.clear();
    GameWinRank = 0;
    IsTokenSet = false;
    if (IsLocalGame()) {
        SetTableStructure(tableInfo);
        StopRoutine(initRoutine_);
        initRoutine_ = StartRoutine(InitLocalGame());
    } else {
        // Online tables are joined and driven by the event layer, which calls the operations below.
        spdlog::info("{}::{}::online table, waiting for the room", Now(), TypeName());
    }
}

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
    GamePlayers.assign(Players.begin(), Players.begin() + std::min<std::size_t>(Players.size(), MaxPlayer));
}

void SGameController::SetPlayerPosition(const std::vector<table::PlayerPositionModel>& list) {
    for (const auto& entry : list) {
        if (entry.Pos < 0 || entry.Pos >= static_cast<int>(Players.size())) continue;
        LPlayerController* seat = Players[static_cast<std::size_t>(entry.Pos)];
        seat->SetPosition(entry.Pos);
        seat->SetActivePanel(true);
    }
    SetPlayersTransformPosition(0, true);
    ResetAllPlayer();
}

void SGameController::MoveSeatTo(LPlayerController& seat, table::LPlayerPositionController& slot, float time) {
    auto place = [time](engine::Node* part, Vec2 world) {
        if (!part) return;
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
    std::vector<int> positions;
    for (LPlayerController* s : GetPlayers()) positions.push_back(s->Position());
    if (positions.empty())
        for (LPlayerController* s : GamePlayers) positions.push_back(s->Position());
    PinHomePositions = SSeatLayout::PinHomePositions(positions, DefaultPosition);
}

void SGameController::ResetAllPlayer() {
    for (LPlayerController* seat : GamePlayers) seat->SetAsDefault();
}

void SGameController::SetPlayerAsEmptyOrTakeSeat() {
    for (LPlayerController* seat : GamePlayers) {
        if (seat->IsPlayer()) continue;
        seat->SetIsMine(false);
        seat->SetIsPlaying(false);
        seat->SetAsDefault();
    }
}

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

engine::Node* SGameController::ChatBubbleAnchor(const table::LPlayerController& seat) const {
    if (SHomePanel* panel = GetHomePanel(std::clamp(seat.HomePosition(), 0, 3)))
        return panel->chatPanel ? panel->chatPanel : panel;
    return LBaseGameController::ChatBubbleAnchor(seat);
}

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
    tableInfo = data;
    int level = data.Level;
    if (!SLevelTable::GetLevelInfo(level)) {
        // Only levels 0..6 exist; a stray number plays the first board rather than an empty one.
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
    for (SCell* cell : Path) {
        cell->ResetLevelInfo();
        cell->Reset();
        cell->SetCellColor(SBoard::IsOddColorCell(cell->Id()) ? CellOddColor : CellEvenColor);
    }
    LevelTransform* waypoints =
        level < static_cast<int>(LevelsTransform.size()) ? LevelsTransform[static_cast<std::size_t>(level)] : nullptr;
    if (LevelInfo) {
        for (const Info& s : LevelInfo->Snakes) {
            auto it = std::find_if(Path.begin(), Path.end(), [&](SCell* c) { return c->Id() + 1 == s.From; });
            if (it == Path.end()) continue;
            (*it)->SetFromPos(s.From - 1);
            (*it)->SetIsSnake(true);
            (*it)->SetToPos(s.To - 1);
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
    for (LPlayerController* seat : GamePlayers) {
        seat->SetMaxSkipTurn(data.MaxTurnSkip);
        seat->SetIsEnablePinIndex(data.IsEnablePinIndex);
    }
    if (defaultPinPosition) defaultPinPosition->SetActive(false);
}

void SGameController::ResetPath() {
    for (SCell* cell : Path) cell->Reset();
}

// ---- players ----------------------------------------------------------------------------

std::string SGameController::DeviceUserId() const {
    if (!game::GameServices::PreferencesPresent("the user profile")) return {};
    const auto profile = app::PreferenceManager::GetUserProfile();
    return profile && profile->UserId ? *profile->UserId : std::string();
}

int SGameController::SeatPos(const std::string& userId) const {
    const LPlayerController* s = GetPlayer(userId, -1);
    return s ? s->Position() : -1;
}

void SGameController::SetPlayersData(std::vector<app::LPlayerData> list) {
    std::string mine;
    mine = DeviceUserId();
    auto me = std::find_if(list.begin(), list.end(), [&](const app::LPlayerData& d) {
        return !mine.empty() && d.UserId.value_or("") == mine;
    });
    if (me != list.end()) std::rotate(list.begin(), me, me + 1);
    ResetPath();
    for (const auto& data : list) SetPlayerData(data);
    GameWinRank = 0;
    for (const auto& data : list) GameWinRank = std::max(GameWinRank, data.WinRank);
    // Every seat is known now: give each waiting pawn its start-area slot.
    const LPlayerController* meSeat = GetMePlayer();
    SetPlayersTransformPosition(meSeat ? meSeat->Position() : 0, true);
    for (LPlayerController* seat : GetActivePlayers())
        if (!seat->Pawns.empty() && seat->Pawns.front()->Position() == -1)
            seat->Pawns.front()->GlideTo(StartSlotPosition(seat->Position()), 0.0f, nullptr);
    Invoke("SortAllPawnOnBoard", SortDelay, [this] { SortAllPawnOnBoard(); });
}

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
        if (IsOnlineGame() && data.state == PlayerState::ACTIVE) ShowChatButton();
        SetPlayersTransformPosition(data.Pos, false);
        SetPlayerAsEmptyOrTakeSeat();
    }
    const int home = std::clamp(seat.HomePosition(), 0, 3);
    const app::PinColor color = BoardColorIndexList[static_cast<std::size_t>(home)];
    seat.SetPlayerColor(color);
    seat.SetPawnColor(color);
    seat.SetDicePanelColor(GetColor(color));
    const std::string name = data.Name.value_or("");
    if (SHomePanel* panel = GetHomePanel(home))
        panel->SetName(app::Extensions::CharCount(name) > 10 ? app::Extensions::ToShortner(name, 10) : name);
    if (!data.PawnData.empty()) SetPawnPosition(seat, data.PawnData.front());
    if (data.WinRank != 0) SetWinRank({seat.UserId(), data.WinRank});
}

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
    auto it = PinHomePositions.find(PlayerPosition);
    return it == PinHomePositions.end() ? std::clamp(PlayerPosition, 0, 3) : it->second;
}

Vec2 SGameController::StartSlotPosition(int position) const {
    const engine::Node* slot = defaultPinPosition ? defaultPinPosition->GetPosition(GetPinHomeIndex(position)) : nullptr;
    if (!slot || !PawnLayer) return {};
    return PawnLayer->WorldToLocal(slot->WorldPosition());
}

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

void SGameController::SetPawnPosition(LPlayerController& player, const app::LPawnDataModel& pawnData) {
    if (pawnData.Index < 0 || pawnData.Index >= static_cast<int>(player.Pawns.size())) return;
    Pawn& pawn = *player.Pawns[static_cast<std::size_t>(pawnData.Index)];
    pawn.SetUserId(player.UserId());
    if (player.State() != PlayerState::ACTIVE) return;
    IsTokenSet = true;
    if (pawnData.Position == -1 || pawnData.Position < 0 || pawnData.Position >= static_cast<int>(Path.size())) {
        pawn.GlideTo(StartSlotPosition(player.Position()), 0.0f, nullptr);
        pawn.SetAsDefault(false);
    } else {
        pawn.SetAsDefault(false);
        pawn.SetPosition(pawnData.Position);
        SCell& cell = *Path[static_cast<std::size_t>(pawnData.Position)];
        auto h = pawn.GetHandleAs<Pawn>();
        auto c = cell.GetHandleAs<SCell>();
        SPawnMotion::Move(pawn, cell, 0.0f, false, [h, c] {
            if (h && c) c->AddPinToTile(*h);
        });
    }
    if (defaultPinPosition && !defaultPinPosition->IsActive()) ValidatePinHome();
}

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
    if (syncLoader_) syncLoader_->SetActive(false);
}

void SGameController::SortPawnOnBoard(Pawn& pawn) {
    const auto order = PawnsOnBoard();
    auto it = std::find(order.begin(), order.end(), &pawn);
    if (it != order.end()) pawn.SetSiblingIndex(static_cast<int>(it - order.begin()));
}

// ---- the start display --------------------------------------------------------------------

void SGameController::GameStartAnimation() {
    HideWaitingToast();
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
    if (IsLocalGame()) EnsureMatch();
    if (source_) source_->Start();
}

// ---- turns --------------------------------------------------------------------------------

void SGameController::EnsureMatch() {
    if (local_) return;
    if (!random_) SetRandomSeed(std::random_device{}());
    std::vector<SSeat> seats;
    std::vector<table::SeatInfo> info;
    for (LPlayerController* s : GetPlayers()) {
        SSeat seat;
        seat.UserId = s->UserId();
        seat.Name = s->PlayerName();
        seat.PicUrl = s->ProfilePicUrl().empty() ? "1" : s->ProfilePicUrl();
        seat.Pos = s->Position();
        seat.IsBot = s->IsBot();
        seat.State = static_cast<SPlayerState>(static_cast<int>(s->State()));
        seat.Rank = s->Rank();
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
    if (!source_) SetSource(local_.get());
}

void SGameController::ScheduleTurn(float delay) {
    CancelInvoke("GetPlayerTurn");
    Invoke("GetPlayerTurn", delay, [this] { GetPlayerTurn(); });
}

void SGameController::GetPlayerTurn() {
    spdlog::debug("{}::{}::::GetPlayerTurn::::", Now(), TypeName());
    if (gameOver_) return;
    for (LPlayerController* seat : GetActivePlayers()) seat->HideTurn();
    if (IsLocalGame()) EnsureMatch();
    if (source_) source_->RequestTurn();
}

void SGameController::OnTurnStarted(const table::TurnStarted& step) {
    table::LTurnModel turn;
    turn.UserId = step.UserId;
    turn.Pos = step.Seat;
    turn.DiceNumber = step.DiceNumber;
    if (const LPlayerController* seat = GetPlayer(step.UserId, -1)) turn.IsWin = seat->State() == PlayerState::WIN;
    if (turnPlayerList.empty())
        for (LPlayerController* s : GetPlayers()) turnPlayerList.push_back({s->UserId(), s->Position()});
    CurrentTurn = turn;
    SetPlayerTurn(CurrentTurn);
}

void SGameController::OnRolled(const table::RollResult& roll) {
    // A forfeited or unusable roll passes the turn; a usable one is moved by the source next.
    if (roll.ThreeSixes || roll.Movable.empty()) ScheduleTurn(NoMoveTurnDelay);
}

void SGameController::OnMoved(const table::MoveResult& move) {
    LPlayerController* seat = GetPlayer("", move.Seat);
    if (!seat || seat->Pawns.empty()) return;
    Pawn& pawn = *seat->Pawns.front();
    if (pawn.Position() != -1) pawn.SetDefaultScale(1.0f, 0.1f);
    pendingMove_ = move;
    const int from = pawn.Position();
    if (from >= 0 && from < static_cast<int>(Path.size())) Path[static_cast<std::size_t>(from)]->RemovePinToTile(&pawn);
    MovePawn(*seat, pawn, from + 1, move.To);
}

void SGameController::OnSkipped(int) {
    if (IsLocalGame()) ScheduleTurn(NoMoveTurnDelay);
}

void SGameController::OnSeatLeft(const table::SeatLeft& left) {
    // The vacated seat's pending roll is dropped; when it was on turn the next seat plays.
    if (LPlayerController* s = GetPlayer("", left.Seat)) {
        s->CancelInvoke("AutoDiceRoll");
        if (s->diceController) s->diceController->StopRoll();
    }
    if (!IsLocalGame()) return;
    if (left.WasOnTurn || (source_ && source_->IsGameOver())) {
        pendingMove_.reset();
        ScheduleTurn(NoMoveTurnDelay);
    }
}

void SGameController::OnGameEnded(const std::vector<gameui::LWinningDataModel>& rows) {
    gameOver_ = true;
    SetWinner(rows);
}

void SGameController::ResetTurnProperties() {
    onlineSixCount_ = 0;
    onlineGet6_ = false;
}

void SGameController::ResetActiveTurn() {
    for (LPlayerController* seat : GetPlayers()) {
        seat->HideTurn();
        if (!seat->Pawns.empty()) seat->Pawns.front()->SetIsEnableRotation(false);
    }
}

void SGameController::SetPlayerTurn(const std::optional<table::LTurnModel>& data) {
    if (BtnMenu) BtnMenu->SetActive(true);
    if (!data) return;
    if (IsOnlineGame() && !data->SetTimer) {
        if (LPlayerController* seat = GetPlayer(data->UserId, data->Pos); seat && seat->diceController)
            seat->diceController->SetDiceNumber(data->DiceNumber);
        return;
    }
    ResetActiveTurn();
    for (LPlayerController* seat : GetActivePlayers())
        if (seat->UserId() != data->UserId && seat->diceController) seat->diceController->Reset(false);
    LPlayerController* seat = GetPlayer(data->UserId, -1);
    if (!seat) return;
    const bool ring = IsLocalGame() || (IsOnlineGame() && seat->IsMine());
    if (ring && !seat->Pawns.empty()) seat->Pawns.front()->SetIsEnableRotation(true);
    if (IsLocalGame()) {
        GameSound::Play(AUDIO::TURN);
        seat->SetTurn(data->DiceNumber, [this](table::DiceRollData roll) { OnPlayerDiceRolled(roll); });
        return;
    }
    // Online: the timed turn; the server moves the pawn by itself.
    if (!seat->IsMine()) {
        SetYourTurnPanel(false);
    } else {
        GameSound::Play(AUDIO::TURN);
        SetYourTurnPanel(true);
    }
    seat->SetTurn(
        data->DiceNumber, static_cast<float>(data->TableActionTime), static_cast<float>(data->ActionTime), nullptr,
        [this](table::DiceRollData roll) { OnPlayerDiceRolled(roll); }, true);
}

void SGameController::OnPlayerDiceRolled(const table::DiceRollData& data) {
    spdlog::debug("{}::{}::OnPlayerDiceRolled:::UserId:::{}:DiceNumber::{}", Now(), TypeName(), data.UserId,
                  data.DiceNumber);
    SetYourTurnPanel(false);
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat) return;
    if (!IsLocalGame() || !source_) return;  // online the server decides what the roll does
    source_->Roll(seat->Position(), data.DiceNumber);
}

void SGameController::OnDiceRollResponse(const table::DiceRollData& data) {
    SetYourTurnPanel(false);
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat || !seat->diceController) return;
    // One dice animation at a time for the table.
    for (LPlayerController* s : GamePlayers)
        if (s->diceController) s->diceController->StopRoll();
    seat->diceController->Init(data.DiceNumber, nullptr, true, true);
    seat->diceController->OnClickDiceButton();
}

void SGameController::FindMoveablePawn(LPlayerController& player, int DiceNumber) {
    // One pawn: the source moves it by itself whenever the roll can be used.
    PlayAIMove(player, DiceNumber);
}

void SGameController::PlayAIMove(LPlayerController& player, int) {
    if (!source_) return;
    if (const auto pawn = source_->SuggestMove(player.Position())) source_->Move(player.Position(), *pawn);
}

void SGameController::OnPawnClick(Pawn& pawn, int) {
    if (IsOnlineGame() || !source_) return;  // the server moves pawns by itself
    if (LPlayerController* seat = GetPlayer(pawn.UserId(), -1)) source_->Move(seat->Position(), pawn.ID());
}

void SGameController::SetMovePawnData(const table::PawnClickData& data) {
    LPlayerController* seat = GetPlayer(data.UserId, -1);
    if (!seat || seat->Pawns.empty()) return;
    if (!IsOnlineGame()) {
        if (source_) source_->Move(seat->Position(), data.Index);
        return;
    }
    table::MoveResult move;
    move.Seat = seat->Position();
    move.From = data.FromPos;
    move.To = data.ToPos;
    OnMoved(move);
}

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
            pawnH->SetPosition(0);
            cellH->Blink(color);
            SortPawnOnBoard(*pawnH);
            OnMoveDone(*seatH, *pawnH, *cellH);
        });
        return;
    }
    if (target < source) {
        if (target >= 0 && target < static_cast<int>(Path.size()))
            OnMoveDone(player, pawn, *Path[static_cast<std::size_t>(target)]);
        return;
    }
    if (source < 0 || source >= static_cast<int>(Path.size())) return;
    SCell& cell = *Path[static_cast<std::size_t>(source)];
    auto cellH = cell.GetHandleAs<SCell>();
    SPawnMotion::Move(pawn, cell, moveDelay, true, [this, seatH, pawnH, cellH, color, source, target] {
        if (!seatH || !pawnH || !cellH) return;
        GameSound::Play(AUDIO::MOVE_PAWN);
        pawnH->SetPosition(cellH->Id());
        cellH->Blink(color);
        SortPawnOnBoard(*pawnH);
        MovePawn(*seatH, *pawnH, source + 1, target);
    });
}

void SGameController::OnMoveDone(LPlayerController& player, Pawn& pawn, SCell& cell) {
    cell.AddPinToTile(pawn);
    if (cell.Type() == SCellType::WinBox) {
        GameSound::Play(AUDIO::PAWN_AT_WIN_BOX);
        pawn.SetIsWin(true);
        if (auto* burst = cell.FindAs<gameui::WinBoxBurst>("WinParticle")) burst->Play();
    }
    const table::MoveResult move = pendingMove_.value_or(table::MoveResult{});
    pendingMove_.reset();
    if (move.Rank > 0) {
        if (CurrentTurn) CurrentTurn->IsWin = true;
        GameWinRank = std::max(GameWinRank, move.Rank);
        SetWinRank({player.UserId(), move.Rank});
        player.HideTurn();
    }
    auto seatH = player.GetHandleAs<LPlayerController>();
    auto pawnH = pawn.GetHandleAs<Pawn>();
    auto headH = cell.GetHandleAs<SCell>();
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
        if (points.empty()) points.push_back(targetCell.WorldPosition());
        SPawnMotion::Slide(pawn, std::move(points), biteDelay, [this, seatH, pawnH, headH, targetH] {
            if (seatH && pawnH && headH && targetH) FinishSlide(*seatH, *pawnH, *headH, *targetH);
        });
    } else if (cell.IsLadder() && toValid) {
        SCell& targetCell = *Path[static_cast<std::size_t>(cell.ToPos())];
        auto targetH = targetCell.GetHandleAs<SCell>();
        GameSound::Play(AUDIO::LADDER);
        const float jump = static_cast<float>(cell.LadderJump());
        engine::Node& node = pawn;
        // The pulse: the pawn grows to 1.5 at once and settles at 1.2 while it climbs.
        auto pulse = Tween::Sequence(node);
        pulse.Append(Tween::Scale(node, 1.5f, 0.01f));
        pulse.Append(Tween::Scale(node, 1.2f, jump * LadderScaleSecondsPerJump));
        Tween::Move(node, targetCell.Position(), jump * LadderSecondsPerJump)
            .OnComplete([this, seatH, pawnH, headH, targetH] {
                if (seatH && pawnH && headH && targetH) FinishSlide(*seatH, *pawnH, *headH, *targetH);
            });
    } else if (IsLocalGame()) {
        ScheduleTurn(MovedTurnDelay);
    }
    SortAllPawnOnBoard();
    if (defaultPinPosition && defaultPinPosition->IsActive()) ValidatePinHome();
}

void SGameController::FinishSlide(LPlayerController& /*player*/, Pawn& pawn, SCell& head, SCell& targetCell) {
    head.RemovePin(pawn);
    auto pawnH = pawn.GetHandleAs<Pawn>();
    auto targetH = targetCell.GetHandleAs<SCell>();
    const bool local = IsLocalGame();
    SPawnMotion::Move(pawn, targetCell, 0.01f, false, [this, pawnH, targetH, local] {
        if (!pawnH || !targetH) return;
        pawnH->SetPosition(targetH->Id());
        targetH->AddPinToTile(*pawnH);
        SortAllPawnOnBoard();
        if (local) ScheduleTurn(MovedTurnDelay);
    });
}

// ---- end of the game ------------------------------------------------------------------------

void SGameController::SetWinner(const std::vector<gameui::LWinningDataModel>& WinningDataList) {
    ResetActiveTurn();
    gameOver_ = true;
    CancelInvoke("GetPlayerTurn");
    GameSound::Play(AUDIO::WIN_PLAYER);
    auto self = GetHandleAs<SGameController>();
    auto back = [self] {
        if (self) self->LeavePlayerResponse();
    };
    const LPlayerController* me = GetMePlayer();
    const std::string myId = me ? me->UserId() : std::string();
    if (IsLocalGame()) OpenResultDialog(WinningDataList, back, "", "", true, myId);
    else OpenResultDialog(WinningDataList, back, HandId, tableInfo.TableCharge.value_or(""), false, myId);
}

void SGameController::LeavePlayerResponse() {
    if (OnLeave) {
        OnLeave();
        return;
    }
    game::GameServices::Load(std::string(app::Constant::SCENE_LOBBY));
}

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
    if (source_ && IsLocalGame() && !gameOver_) source_->Leave(data.Pos);
}

}  // namespace pellino::snakes
