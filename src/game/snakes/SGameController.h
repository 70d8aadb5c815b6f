#pragma once
// SGameController: runs a Snakes and Ladders table on the shared game frame.
//
// The board is one path of 100 cells (Path[i].Id == i, cell number i + 1)
// over the level's picture; every seat has a single pawn that waits in the
// start area until a six brings it onto cell 1. The rules (turn order, dice
// weighting, entering, exact finish, snakes and ladders, sixes, ranks) are the
// rules library's SnakesMatch, which this controller drives one step at a time
// through its source of turns (table::TurnSource: the local source on the device, the room online)
// and animates what the source reports:
//
//   GetPlayerTurn -> seat's untimed turn (a computer seat rolls after 0.5 s)
//   -> OnPlayerDiceRolled -> FindMoveablePawn / PlayAIMove -> OnPawnClick
//   -> SetMovePawnData -> MovePawn (0.27 s a cell) -> OnMoveDone
//   -> snake slide (1 s along the drawn snake) or ladder climb (LadderJump x 0.33 s)
//   -> GetPlayerTurn after 0.1 s (0.5 s after a forfeited or unusable roll)
//
// Online the server decides everything: the room's events arrive through the
// handlers of table::OnlineTable and feed the room source (SnakesRoomSource),
// which reports them here in the same order as on the device; the walk ends
// where the server says and the snake or ladder of the reached cell comes
// from the client's own copy of the level table.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/models/LPlayerData.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "game/table/LBaseGameController.h"
#include "game/table/TableModels.h"
#include "game/snakes/rules/SLevelTable.h"
#include "game/rules/Random.h"
#include "game/snakes/rules/SnakesMatch.h"
#include "game/table/GameObserver.h"
#include "game/table/OnlineTable.h"
#include "game/table/TurnSource.h"

namespace pellino::table {
class LPlayerController;
class Pawn;
}  // namespace pellino::table
namespace pellino::engine {
class Button;
class Text;
class Toggle;
}  // namespace pellino::engine

namespace pellino::snakes {

class SCell;
class SLevelController;
class SPinPositionPanel;
class SHomePanel;
class SBoardSizePanel;
class LevelTransform;
class SnakesLocalSource;
class SnakesRoomSource;

class SGameController : public table::LBaseGameController, public table::OnlineTable, private table::TurnSink {
public:
    static constexpr float moveDelay = 0.27f;   // one step of a walk
    static constexpr float biteDelay = 1.0f;    // a snake slide
    static constexpr int TotalPosition = SnakesMatch::TotalPosition;
    static constexpr int Player6MaxLimit = SnakesMatch::Player6MaxLimit;
    static constexpr float LadderSecondsPerJump = 0.33f;       // the climb, per unit of the ladder's jump
    static constexpr float LadderScaleSecondsPerJump = 0.3f;   // the pawn settling from 1.5 to 1.2
    static constexpr float NoMoveTurnDelay = 0.5f;  // next turn after a forfeited or unusable roll
    static constexpr float MovedTurnDelay = 0.1f;   // next turn after a move (and its slide) ended
    static constexpr float LadderClimbSeconds(int ladderJump) { return ladderJump * LadderSecondsPerJump; }
    static constexpr float StartDelay = 0.2f;       // players applied after the screen starts
    static constexpr float FirstTurnDelay = 3.5f;   // first turn after the countdown begins
    static constexpr float SortDelay = 1.0f;        // draw order after the players were applied
    static constexpr float SyncSortDelay = 0.5f;    // draw order after a board synchronisation
    static constexpr float RefusedTableLeaveDelay = 3.0f;  // a table that cannot be shown: back to the lobby

    // The controller of the shown Snakes and Ladders screen (nullptr otherwise).
    static SGameController* Instance();

    explicit SGameController(std::string name = "SnakeAndLadders");
    ~SGameController() override;
    std::string_view TypeName() const override { return "SGameController"; }

    // ---- board fields ------------------------------------------------------
    engine::Color CellOddColor;
    engine::Color CellEvenColor;
    const SLevel* LevelInfo = nullptr;
    SLevelController* sLevelController = nullptr;
    SPinPositionPanel* defaultPinPosition = nullptr;
    std::map<int, int> PinHomePositions;
    std::vector<SHomePanel*> homePanels;
    std::array<app::PinColor, 4> BoardColorIndexList{app::PinColor::red, app::PinColor::green,
                                                     app::PinColor::yellow, app::PinColor::blue};
    std::vector<SCell*> Path;
    std::vector<LevelTransform*> LevelsTransform;
    SBoardSizePanel* boardSizePanel = nullptr;
    engine::Node* PawnLayer = nullptr;

    // ---- turn state ----------------------------------------------------------
    std::optional<table::LTurnModel> CurrentTurn;
    std::vector<table::LTurnModel> turnPlayerList;
    int GameWinRank = 0;
    bool IsTokenSet = false;
    std::string HandId;
    int EvenOddCount = 0;

    // ---- online controls (the Snakes root's online parts) ----------------------
    engine::Toggle* toggleAutoDiceRoll = nullptr;
    engine::Node* AutoDiceRollPanel = nullptr;  // the switch with its label
    engine::Button* BtnReady = nullptr;
    engine::Node* EvenOddPanel = nullptr;
    engine::Toggle* toggleEven = nullptr;
    engine::Toggle* toggleOdd = nullptr;
    engine::Button* BtnEvenOdd = nullptr;
    engine::Text* txtEvenOddStatus = nullptr;
    engine::Node* diceNumberMasterPanel = nullptr;  // the number chooser: toggleOne..toggleSix, InteractLayer
    // The ready button's state (the button changes only when the server confirms).
    bool IsReady() const { return readyState_; }
    bool IsReadyButtonShown() const;
    bool IsNumberChooserUsable() const { return chooserUsable_; }
    bool IsEvenOddUsable() const;
    // The table could not be shown (a level the client does not have): the user was told and leaves.
    bool IsTableRefused() const { return tableRefused_; }

    bool IsPlayerGet6() const;
    int Player6Count() const;
    std::span<const DiceInfoData> TurnSixCountList() const;

    // ---- the shared frame's operations ---------------------------------------
    void StartGame() override;
    void SetDefaultPlayer() override;
    void SetGameMaxPlayers(int MaxPlayer) override;
    void SetTableStructure(const app::TableInfoModel& data) override;
    void SetPlayerPosition(const std::vector<table::PlayerPositionModel>& list) override;
    void SetPlayersTransformPosition(int DefaultPosition, bool IsDefaultSetup) override;
    void GameStartAnimation() override;
    void SetWinner(const std::vector<gameui::LWinningDataModel>& WinningDataList) override;
    void SetPawnStyle() override {}
    void SetBoardStyle() override {}
    void TakeSeat(int) override {}
    void StandupRequest() override {}
    void GameLeaveRequest() override;
    void SittingOut() override {}
    void ResetAllPlayer() override;
    void SetPlayerAsEmptyOrTakeSeat() override;
    void SetPlayersData(std::vector<app::LPlayerData> list) override;
    void SetPlayerData(const app::LPlayerData& data) override;
    void StandUpPlayerResponse(const table::PlayerInfoModel& data) override;
    void LeavePlayerResponse() override;
    void SetPlayerTurn(const std::optional<table::LTurnModel>& data) override;
    void ShowToastMessage(const table::MsgModel& data) override { LBaseGameController::ShowToastMessage(data); }
    void FindMoveablePawn(table::LPlayerController& player, int DiceNumber) override;
    void OnPawnClick(table::Pawn& pawn, int DiceNumber) override;
    void OnClickPlayer(table::LPlayerController& player) override { OpenPlayerDialog(player); }
    void SetPlayerHudData(const std::string&) override {}
    // A seat's chat bubbles sit at its name plate's bubble place.
    engine::Node* ChatBubbleAnchor(const table::LPlayerController& seat) const override;

    // ---- this game's operations ------------------------------------------------
    void OnPlayerDiceRolled(const table::DiceRollData& data);
    // The server's roll (online): handed to the room source, which has the seat's dice roll to it
    // once what came before is shown; the server moves the pawn by itself.
    void OnDiceRollResponse(const table::DiceRollData& data) override;
    void PlayAIMove(table::LPlayerController& player, int DiceNumber);
    void SetMovePawnData(const table::PawnClickData& data) override;
    void GetPlayerTurn();
    void SetWinRank(const table::PlayerRankModel& data);
    void ResetTurnProperties();
    void ResetActiveTurn() override;

    // ---- a room's table (the event layer's handlers) ----------------------------
    void SetRoom(table::RoomRequests* room) override;
    void SetWaitGameInfo(const table::PrivateGameDataModel& data) override;
    void SetReadyButtonIsEnable(const std::vector<table::ReadyDataModel>& list) override;
    void SetReadyStatus(const table::ReadyDataModel& data) override;
    void SetGameHandId(const table::HandIdDataModel& data) override;
    void SetPlayerDiceTimer(const table::PawnSelectenTimeDataModel& data) override;
    void SetTurnSkip(const table::TurnSkipDataModel& data) override;
    void SyncGameData(const std::vector<table::SyncGameDataModel>& list) override;
    void UpdateEvenOdd(const table::EvenOddDataModel& data, bool IsPurchases) override;
    // The player's controls at a room's table.
    void OnClickReadyButton();
    void OnAutoDiceRollChanged(bool on);
    void OnSelectDiceNumber(int number);
    void SetEvenOdd();
    void EnableEvenOddOption();
    void SetEvenOddStatus(int count);
    void SetActiveEvenOddPanel(bool usable);
    // The room's source of turns while an online table is shown (nullptr otherwise).
    const SnakesRoomSource* RoomSource() const { return roomSource_.get(); }

    // ---- board operations ----------------------------------------------------
    void ResetPath();
    int GetPinHomeIndex(int PlayerPosition) const;
    void ValidatePinHome();
    void SetPawnDefaultPosition();
    void SetPawnPosition(table::LPlayerController& player, const app::LPawnDataModel& pawnData);
    void SortAllPawnOnBoard();
    void SortPawnOnBoard(table::Pawn& pawn);
    void SetBoardUI(app::PinColor defaultColor, app::GameType gameType);
    SHomePanel* GetHomePanel(int position) const;

    // ---- queries ---------------------------------------------------------------
    bool IsLocalGame() const;
    bool IsOnlineGame() const;
    bool IsGameOver() const { return gameOver_; }
    std::string DeviceUserId() const override;
    // Where a pawn waiting for the seat at `position` stands (pawn-layer space).
    engine::Vec2 StartSlotPosition(int position) const;

    // ---- wiring ----------------------------------------------------------------
    // The random source of the dice (games on the device): the same seed gives
    // the same game. Without one a seed is drawn from the system at game start.
    void SetRandomSeed(std::uint64_t seed);
    void SetRandom(pellino::rules::RandomFn random);
    // Follows what the source decides; not owned, must outlive the game or be cleared.
    void SetObserver(table::GameObserver* observer);
    // Replaces the source of turns (a room's events online); not owned. Null returns to the local one.
    void SetSource(table::TurnSource* source);
    table::TurnSource* Source() const { return source_; }
    // The rules' state of the game on the device (nullptr before the players are seated).
    const SnakesMatch* Match() const;
    // Called when the result dialog's back-to-lobby runs (the lobby scene is loaded by default).
    std::function<void()> OnLeave;

    // Finds the parts by name and builds the board (cells, waypoints, pawns,
    // start area, home panels) where the layout did not provide them.
    void OnLayoutLoaded(const nlohmann::json& props);
    void BuildScene();
    // Finds the in-game screens beside the game roots (menu, messages, countdown,
    // banner, dialogs) and connects the menu button; run when the root is shown.
    void BindSharedScreens();
    // The menu's rules button: without internet a toast; the rules page opens in the in-app browser.
    void GameRules();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine InitLocalGame();
    void MovePawn(table::LPlayerController& player, table::Pawn& pawn, int source, int target);
    void OnMoveDone(table::LPlayerController& player, table::Pawn& pawn, SCell& cell);
    // Hands a turn to its seat (the device's decision, or the room's turn once it is shown).
    void HandOverTurn(const table::LTurnModel& data);
    void ShowResult(const std::vector<gameui::LWinningDataModel>& rows);
    void BindOnlineControls();
    void SetReadyButton(bool shown, bool isReady);
    void OpenNumberChooser(bool usable);
    void RefuseTable(const std::string& why);
    // Stops every walk, slide and settling tween of the pawns (the board is placed anew).
    void StopPawnMotion();
    void FinishSlide(table::LPlayerController& player, table::Pawn& pawn, SCell& head, SCell& targetCell);
    void ScheduleTurn(float delay);
    void EnsureMatch();
    void MoveSeatTo(table::LPlayerController& seat, table::LPlayerPositionController& slot, float time);
    std::vector<table::Pawn*> PawnsOnBoard() const;
    int SeatPos(const std::string& userId) const;

    void OnTurnStarted(const table::TurnStarted& turn) override;
    void OnRolled(const table::RollResult& roll) override;
    void OnMoved(const table::MoveResult& move) override;
    void OnSkipped(int seat) override;
    void OnSeatLeft(const table::SeatLeft& left) override;
    void OnGameEnded(const std::vector<gameui::LWinningDataModel>& rows) override;

    pellino::rules::RandomFn random_;
    std::unique_ptr<pellino::rules::SeededRandom> ownRandom_;
    table::GameObserver* observer_ = nullptr;
    std::unique_ptr<SnakesLocalSource> local_;
    std::unique_ptr<SnakesRoomSource> roomSource_;
    std::string ownRollUser_;  // the device's seat rolled this turn's dice itself
    bool readyState_ = false;
    bool chooserUsable_ = false;
    bool tableRefused_ = false;
    bool leaving_ = false;
    bool leftTable_ = false;
    bool joinPending_ = false;  // an online start before the room was handed over
    table::TurnSource* source_ = nullptr;
    std::optional<table::MoveResult> pendingMove_;
    engine::RoutineHandle initRoutine_;
    bool gameOver_ = false;
    bool built_ = false;
    // Online six counting (games on the device read the rules' counters).
    int onlineSixCount_ = 0;
    bool onlineGet6_ = false;
};

}  // namespace pellino::snakes
