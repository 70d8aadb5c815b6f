#pragma once
// LGameController: the Ludo game of the game screen. It sets up the board and seats from the game
// settings record and presents what its source of turns decides (table::TurnSource): on the device
// the local source (the rules' LudoMatch and the computer players), online the room's events. It
// shows turns, rolls, steps, captures, ranks and the result, and sends the player's roll and pawn
// choice back to the source; it decides no rule itself.
//
// Timings: 0.35 s per cell, a captured pawn's 0.3 s way back, the next turn 0.1 s after a landing
// (0.3 s after a capture, 0.5 s after a passed roll), the first turn 3.7 s after StartGame.
//
// At a room's table (online) the controller is also the room's OnlineTable: the event layer hands it
// the decoded events, the room source (LudoRoomSource) turns them into the same outcomes a game on
// the device reports, and the player's roll, pawn, number, even/odd, auto-roll and ready choices go
// back as the room's requests.
#include "game/ludo/LudoTable.h"
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/models/LPlayerData.h"
#include "app/models/UserProfileModel.h"
#include "engine/Routine.h"
#include "game/table/LBaseGameController.h"
#include "game/ludo/LudoLocalSource.h"
#include "game/ludo/LudoRoomSource.h"
#include "game/ludo/rules/RulesTypes.h"
#include "game/rules/Random.h"
#include "game/table/GameObserver.h"
#include "game/table/OnlineTable.h"
#include "game/table/TurnSource.h"

namespace pellino::engine {
class Toggle;
}

namespace pellino::ludo {

class Cell;
class HomePanel;
class DiceNumberMasterPanel;
class ButtonReady;

class LGameController : public LBaseGameController, public table::OnlineTable, private table::TurnSink {
public:
    static constexpr float FirstTurnDelay = 0.2f + 3.5f;

    explicit LGameController(std::string name = "Ludo");
    ~LGameController() override;
    std::string_view TypeName() const override { return "LGameController"; }

    // The controller of the shown Ludo screen (set while it is shown).
    static LGameController* Instance();

    // Builds the board, slots, seats and pawns that the layout did not provide, and binds the parts.
    void OnLayoutLoaded(const nlohmann::json& props);

    // ---- fields ----------------------------------------------------------
    float moveDelay = 0.35f;
    float biteDelay = 0.3f;
    std::vector<HomePanel*> homePanels;
    engine::Toggle* toggleEven = nullptr;
    engine::Toggle* toggleOdd = nullptr;
    engine::Button* BtnEvenOdd = nullptr;
    engine::Text* txtEvenOddStatus = nullptr;
    engine::Node* EvenOddPanel = nullptr;
    engine::Toggle* toggleAutoDiceRoll = nullptr;
    engine::Node* Browser = nullptr;
    ButtonReady* BtnReady = nullptr;
    engine::Node* SyncLoader = nullptr;
    DiceNumberMasterPanel* diceNumberMasterPanel = nullptr;
    app::UserProfileModel UserProfile;
    std::vector<int> BoardColorIndexList;
    bool IsTokenSet = false;
    int TotalPosition = rules::TotalPosition;
    std::vector<int> SafePositions{rules::SafePositions.begin(), rules::SafePositions.end()};
    int EvenOddCount = 0;
    std::string HandId;
    int CurrentTurnPos = 0;
    std::optional<LTurnModel> CurrentTurn;
    int GameWinRank = 0;

    // The turn state as the match keeps it (games on the device; all false / empty otherwise).
    bool IsPlayerGet6() const { return Match() && Match()->Flags().IsPlayerGet6; }
    bool IsPlayerBite() const { return Match() && Match()->Flags().IsPlayerBite; }
    bool IsPlayerPawnInWinBox() const { return Match() && Match()->Flags().IsPlayerPawnInWinBox; }
    int Player6Count() const { return Match() ? Match()->Flags().Player6Count : 0; }
    std::span<const pellino::rules::DiceInfoData> TurnSixCountList() const {
        return Match() ? Match()->Dice().Records() : std::span<const pellino::rules::DiceInfoData>{};
    }
    // The rules' state of the game: on the device the local match, online the room source's mirror of
    // the server's (nullptr before the players are applied).
    const rules::LudoMatch* Match() const;
    // The source of turns in use (nullptr before the players are applied).
    table::TurnSource* Source() const { return source_; }

    // ---- virtual operations ------------------------------------------------
    void StartGame() override;
    void SetDefaultPlayer() override;
    void SetGameMaxPlayers(int MaxPlayer) override;
    void SetTableStructure(const app::TableInfoModel& data) override;
    void SetPlayerPosition(const std::vector<PlayerPositionModel>& list) override;
    void SetPlayersTransformPosition(int DefaultPosition, bool IsDefaultSetup) override;
    void GameStartAnimation() override;
    void SetWinner(const std::vector<LWinningDataModel>& WinningDataList) override;
    void SetPawnStyle() override {}
    void SetBoardStyle() override {}
    void TakeSeat(int) override {}
    void StandupRequest() override {}
    void GameLeaveRequest() override {}
    void SittingOut() override {}
    void ResetAllPlayer() override;
    void SetPlayerAsEmptyOrTakeSeat() override;
    void SetPlayersData(std::vector<app::LPlayerData> list) override;
    void SetPlayerData(const app::LPlayerData& data) override;
    void StandUpPlayerResponse(const PlayerInfoModel& data) override;
    void LeavePlayerResponse() override;
    // A turn to hand over: online the server's turn event (a number update without SetTimer), on the
    // device the local source's turn.
    void SetPlayerTurn(const std::optional<LTurnModel>& data) override;
    void FindMoveablePawn(LPlayerController& player, int DiceNumber) override;
    void OnPawnClick(Pawn& pawn, int DiceNumber) override;
    void OnClickPlayer(LPlayerController& player) override;
    void SetPlayerHudData(const std::string&) override {}
    // A seat's chat bubbles sit on its home area.
    engine::Node* ChatBubbleAnchor(const LPlayerController& seat) const override;
    void ShowToastMessage(const MsgModel& data) override { LBaseGameController::ShowToastMessage(data); }

    // ---- the room's events (online) -------------------------------------------
    void SetRoom(table::RoomRequests* room) override;
    void SetWaitGameInfo(const table::PrivateGameDataModel& data) override;
    void SetReadyButtonIsEnable(const std::vector<table::ReadyDataModel>& list) override;
    void SetReadyStatus(const table::ReadyDataModel& data) override;
    void SetGameHandId(const table::HandIdDataModel& data) override;
    void OnDiceRollResponse(const DiceRollData& data) override;
    void SetPlayerDiceTimer(const table::PawnSelectenTimeDataModel& data) override;
    void SetTurnSkip(const table::TurnSkipDataModel& data) override;
    void SyncGameData(const std::vector<table::SyncGameDataModel>& list) override;
    void UpdateEvenOdd(const table::EvenOddDataModel& data, bool IsPurchases) override;
    // The room source of an online table (nullptr before SetRoom).
    LudoRoomSource* RoomSource() const { return roomSource_.get(); }
    // The ready button was pressed: the opposite of its state goes to the room.
    void OnClickReadyButton();

    // ---- game frame ----------------------------------------------------------
    bool IsLocalGame() const;
    bool IsOnlineGame() const;
    std::string DeviceUserId() const override;
    void SetMenuButton(bool on);
    void SetActiveAutoDiceRoll(bool on);
    void GameRules();
    engine::Routine InitLocalGame();

    // ---- board ------------------------------------------------------------------
    std::vector<int> GetBoardColorOrder(app::PinColor ColorIndex) const;
    void SetBoardUI(app::PinColor defaultColor, app::GameType gameType);
    HomePanel* GetHomePanel(int position) const;
    const std::vector<HomePanel*>* GetAllHomePanel() const;
    const std::vector<Cell*>* GetPath(int position) const;
    void SortPawnOnBoard(Pawn& pawn);
    void SortAllPawnOnBoard();

    // ---- pawns --------------------------------------------------------------------
    void MovePawn(LPlayerController& player, Pawn& pawn, int sourcePosition, int targetPosition,
                  const std::vector<Cell*>& path);
    void SetPawnPosition(LPlayerController& player, const std::vector<app::LPawnDataModel>& dataList,
                         const std::vector<Cell*>& path);
    void SetPawnDefaultPosition();
    void ResetEnabledPawn(LPlayerController& player);

    // ---- dice ----------------------------------------------------------------------
    // The seat's dice finished rolling: the roll goes to the source.
    void OnPlayerDiceRolled(const DiceRollData& data);
    // The even/odd button: with no uses left, offers the purchase (or says why it cannot).
    void EnableEvenOddOption();
    // Either even/odd toggle changed: the choice goes to the room.
    void SetEvenOdd();
    void SetEvenOddStatus(int count);
    void SetActiveEvenOddPabel(bool on);

    // ---- moves ---------------------------------------------------------------------
    // A pawn move to present: online the server's move (from its from/to), on the device the pawn
    // choice goes to the source, which reports the move.
    void SetMovePawnData(const PawnClickData& data) override;
    void OnMoveDone(LPlayerController& player, Pawn& pawn, Cell& cell);
    // The computer's choice for the seat on turn (the source's suggestion) is moved.
    void PlayAIMove(LPlayerController& player, int DiceNumber);

    // ---- winning -------------------------------------------------------------------
    void SetWinRank(const PlayerRankModel& data);
    const std::vector<LWinningDataModel>& LastResults() const { return lastResults_; }
    bool IsGameOver() const { return gameOver_; }
    // A pawn is walking (or a room's move waits for the walk before it).
    bool IsWalking() const { return pendingMove_.has_value() || !queuedMoves_.empty(); }

    // ---- turns ---------------------------------------------------------------------
    // The next turn is asked of the source.
    void GetPlayerTurn();
    void ResetActiveTurn() override;

    // ---- set-up for programs and tests ---------------------------------------------
    // Records to use instead of the preferences (whole-game simulations, tests).
    void UseRecords(app::TableInfoModel table, std::vector<app::LPlayerData> players, std::string ownUserId = {});
    // Follows what the source decides (traces, simulations); not owned.
    void SetObserver(table::GameObserver* observer);
    // The random source of the dice of games on the device; seeded runs give the same game every time.
    void SetRandom(pellino::rules::RandomFn random);
    // The computer player of a seat of games on the device (the game's heuristic by default); applied
    // when the players are seated.
    void SetChooser(int seat, PawnChooser chooser);
    // Replaces the source of turns (a room's events online); not owned. Null returns to the local one.
    void SetSource(table::TurnSource* source);
    // Called instead of loading the lobby scene when the game is left.
    std::function<void()> OnLeaveGame;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void BindParts();
    void ConnectButtons();
    engine::Routine SetPlayerTransformPosition(std::vector<LPlayerController*> players,
                                               std::vector<LPlayerPositionController*> slots, float AnimateSpeed);
    void ScheduleGetPlayerTurn(float delay);
    std::vector<Pawn*> BoardOrder() const;
    void MakeLocalSource(const std::vector<app::LPlayerData>& players);
    // A captured pawn walks back over its path to index 0 (biteDelay in all), then glides home.
    void BitePawn(LPlayerController& owner, Pawn& pawn, const std::vector<Cell*>& path, engine::Vec2 home);
    void WalkBack(Pawn& pawn, int sourcePosition, engine::Vec2 home, const std::vector<Cell*>& path, float speed);
    // Hands a turn to its seat (the screen's part of a turn, both kinds of game).
    void PresentTurn(const LTurnModel& data);
    bool OnRoomTable() const { return roomSource_ && source_ == roomSource_.get(); }
    void EnsureRoomSource();
    void ShowOnlineControls();
    void PlaceSyncedPawns(LPlayerController& seat, std::vector<app::LPawnDataModel> pawns);

    // ---- what the source reports -------------------------------------------------------------
    void OnTurnStarted(const table::TurnStarted& turn) override;
    void OnRolled(const table::RollResult& roll) override;
    void OnMoved(const table::MoveResult& move) override;
    void OnSkipped(int seat) override;
    void OnSeatLeft(const table::SeatLeft& left) override;
    void OnGameEnded(const std::vector<LWinningDataModel>& rows) override;

    pellino::rules::RandomFn random_;
    std::unique_ptr<pellino::rules::SeededRandom> ownRandom_;
    table::GameObserver* observer_ = nullptr;
    std::unique_ptr<LudoLocalSource> local_;
    std::unique_ptr<LudoRoomSource> roomSource_;
    bool joinPending_ = false;      // an online start came before the room
    bool placedSinceSync_ = false;  // a pawn was re-placed since the sync overlay was last hidden
    int ownRollTurn_ = 0;           // the turn whose roll this device's dice has already shown
    int ownRolledNumber_ = 0;       // and the number it showed
    int turnCount_ = 0;
    table::TurnSource* source_ = nullptr;
    std::vector<std::pair<int, PawnChooser>> choosers_;
    std::optional<table::MoveResult> pendingMove_;  // the move being walked
    std::deque<table::MoveResult> queuedMoves_;     // room moves that came during that walk
    std::optional<std::pair<int, int>> pendingOffer_;  // (seat, dice) offered once the walks are shown
    std::optional<std::vector<LWinningDataModel>> pendingResult_;  // the room's result, shown once the walks are
    engine::RoutineHandle initRoutine_;
    engine::RoutineHandle transformRoutine_;
    std::optional<app::TableInfoModel> recordTable_;
    std::optional<std::vector<app::LPlayerData>> recordPlayers_;
    std::optional<std::string> recordOwnUser_;
    std::vector<LWinningDataModel> lastResults_;
    bool gameOver_ = false;
};

}  // namespace pellino::ludo
