#pragma once
// LGameController: the Ludo game of the game screen. It sets up the board and seats from the game
// settings record, runs games on the device entirely (turn order, weighted dice, moves, captures,
// extra turns, the computer opponent, ranks and the result), and offers the operations the online
// event layer calls for online games (those branches only hand over to it).
//
// Every rule is the rules library's (game/ludo/rules); this class keeps the screen state and the
// timings: 0.35 s per cell, a captured pawn's 0.3 s way back, the next turn 0.1 s after a landing
// (0.3 s after a capture, 0.5 s after a passed roll), the first turn 3.7 s after StartGame.
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/models/LPlayerData.h"
#include "app/models/UserProfileModel.h"
#include "engine/Routine.h"
#include "game/ludo/LBaseGameController.h"
#include "game/ludo/LudoGameObserver.h"
#include "game/ludo/rules/DiceRules.h"
#include "game/ludo/rules/RandomSource.h"
#include "game/ludo/rules/RulesTypes.h"
#include "game/ludo/rules/TurnRules.h"

namespace pellino::engine {
class Toggle;
}

namespace pellino::ludo {

class Cell;
class HomePanel;
class DiceNumberMasterPanel;

class LGameController : public LBaseGameController {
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
    engine::Node* BtnReady = nullptr;
    engine::Node* SyncLoader = nullptr;
    DiceNumberMasterPanel* diceNumberMasterPanel = nullptr;
    std::vector<LPlayerController*> GamePlayers;
    app::UserProfileModel UserProfile;
    std::vector<int> BoardColorIndexList;
    bool IsTokenSet = false;
    int TotalPosition = rules::TotalPosition;
    std::vector<int> SafePositions{rules::SafePositions.begin(), rules::SafePositions.end()};
    std::vector<Pawn*> GameActivePawns;
    int EvenOddCount = 0;
    std::string HandId;
    int CurrentTurnPos = 0;
    int Player6MaxLimit = rules::Player6MaxLimit;
    std::optional<LTurnModel> CurrentTurn;
    int GameWinRank = 0;

    // Turn flags (the rules' per-turn state).
    bool IsPlayerGet6() const { return flags_.IsPlayerGet6; }
    bool IsPlayerBite() const { return flags_.IsPlayerBite; }
    bool IsPlayerPawnInWinBox() const { return flags_.IsPlayerPawnInWinBox; }
    int Player6Count() const { return flags_.Player6Count; }
    rules::TurnFlags& Flags() { return flags_; }
    std::span<const rules::DiceInfoData> TurnSixCountList() const { return diceStats_.Records(); }
    rules::DiceStatistics& DiceStats() { return diceStats_; }
    std::vector<LTurnModel> turnPlayerList() const;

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
    void SetPlayerTurn(const std::optional<LTurnModel>& data) override;
    void FindMoveablePawn(LPlayerController& player, int DiceNumber) override;
    void OnPawnClick(Pawn& pawn, int DiceNumber) override;
    void OnClickPlayer(LPlayerController& player) override;
    void SetPlayerHudData(const std::string&) override {}
    void SendEmoji(const std::string&, const std::string&, const std::string&) override {}
    void ShowChatMessage(const std::string&) override {}

    // ---- game frame ----------------------------------------------------------
    bool IsLocalGame() const;
    bool IsOnlineGame() const;
    void SetMenuButton(bool on);
    void SetActiveAutoDiceRoll(bool on);
    const std::vector<LPlayerController*>& GetAllPlayers() const { return GamePlayers; }
    std::vector<LPlayerController*> GetPlayers() const;
    std::vector<LPlayerController*> GetActivePlayers() const;
    LPlayerController* GetPlayer(const std::string& UserId, int Pos = -1) const;
    LPlayerController* GetMePlayer() const;
    void ClearActivePawns() { GameActivePawns.clear(); }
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
    void ManageActivePawns(Pawn& pawn, bool IsRemove);

    // ---- dice ----------------------------------------------------------------------
    int GetDiceValue(const std::string& UserId);
    void OnPlayerDiceRolled(const DiceRollData& data);
    void EnableEvenOddOption() {}
    void SetEvenOdd() {}
    void SetEvenOddStatus(int count);
    void SetActiveEvenOddPabel(bool on);

    // ---- moves ---------------------------------------------------------------------
    void SetMovePawnData(const PawnClickData& data);
    void OnMoveDone(LPlayerController& player, Pawn& pawn, Cell& cell);
    // Movable pawns of a seat for a roll, in seat order.
    std::vector<Pawn*> MoveablePawns(const LPlayerController& player, int DiceNumber) const;

    // ---- computer opponent -------------------------------------------------------
    void PlayAIMove(LPlayerController& player, int DiceNumber);
    Pawn* GetAIPawnToKillOpponent(LPlayerController& player, const std::vector<Pawn*>& playerPawns, int DiceNumber);
    Pawn* GetAIPawnToOpen(const std::vector<Pawn*>& playerPawns);
    Pawn* GetAIPawnToSetWinBox(const std::vector<Pawn*>& playerPawns, int DiceNumber);
    Pawn* GetAIInsucurePawn(LPlayerController& player, const std::vector<Pawn*>& playerPawns);
    Pawn* GetAIPawnToMoveSafeCell(LPlayerController& player, const std::vector<Pawn*>& playerPawns, int DiceNumber);
    Pawn* GetAIPawnToFollowOpponent(LPlayerController& player, const std::vector<Pawn*>& playerPawns, int DiceNumber);
    Pawn* GetAIHighestIndexPawn(const std::vector<Pawn*>& playerPawns);
    // Opponent indices on the seat's own path, in board-list order.
    std::vector<int> OpponentIndices(const LPlayerController& player) const;

    // ---- winning -------------------------------------------------------------------
    void SetWinRank(const PlayerRankModel& data);
    const std::vector<LWinningDataModel>& LastResults() const { return lastResults_; }
    bool IsGameOver() const { return gameOver_; }

    // ---- turns ---------------------------------------------------------------------
    std::vector<LTurnModel> GetDefaultTurnList();
    std::optional<LTurnModel> ManageTurnList(const std::optional<LTurnModel>& lastTurn);
    void GetPlayerTurn();
    void ResetActiveTurn();
    void ResetTurnProperties() { flags_.Reset(); }

    // ---- set-up for programs and tests ---------------------------------------------
    // Records to use instead of the preferences (whole-game simulations, tests).
    void UseRecords(app::TableInfoModel table, std::vector<app::LPlayerData> players, std::string ownUserId = {});
    void SetObserver(LudoGameObserver* observer) { observer_ = observer; }
    // The random source of the dice; seeded runs give the same game every time.
    void SetRandom(rules::RandomFn random);
    // Called instead of loading the lobby scene when the game is left.
    std::function<void()> OnLeaveGame;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void BindParts();
    void ConnectButtons();
    void EndLocalGame();
    engine::Routine SetPlayerTransformPosition(std::vector<LPlayerController*> players,
                                               std::vector<LPlayerPositionController*> slots, float AnimateSpeed);
    void ScheduleGetPlayerTurn(float delay);
    std::vector<Pawn*> BoardOrder() const;

    rules::TurnFlags flags_;
    rules::TurnOrder turnOrder_;
    bool turnListFilled_ = false;
    rules::DiceStatistics diceStats_;
    rules::RandomFn random_;
    std::unique_ptr<rules::SeededRandom> ownRandom_;
    LudoGameObserver* observer_ = nullptr;
    engine::RoutineHandle initRoutine_;
    engine::RoutineHandle transformRoutine_;
    std::optional<app::TableInfoModel> recordTable_;
    std::optional<std::vector<app::LPlayerData>> recordPlayers_;
    std::optional<std::string> recordOwnUser_;
    std::vector<LWinningDataModel> lastResults_;
    bool gameOver_ = false;
};

}  // namespace pellino::ludo
