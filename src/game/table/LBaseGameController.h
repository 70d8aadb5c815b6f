#pragma once
// LBaseGameController: the abstract base of the game controllers of the game screen (Ludo here, the
// Snakes and Ladders controller derives from it too). It holds what both games share: the seats, the
// board's pawns, the player slots, the in-game screens (menu, messages, start countdown, your-turn
// banner, result and player dialogs) and the game settings record. Its virtual operations come in a
// fixed order; those without a body here are the games' own.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/TableInfoModel.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/table/OnlineTable.h"
#include "game/table/TableModels.h"

namespace pellino::engine {
class Text;
class Button;
}  // namespace pellino::engine
namespace pellino::gameui {
class GameMenuController;
class GameMessage;
class GameStartController;
class ChatPanelItem;
class YourTurnItem;
}  // namespace pellino::gameui

namespace pellino::app {
struct LPlayerData;
}

namespace pellino::table {

class LPlayerController;
class LPlayerPositionController;
class RoomRequests;
class Pawn;

class LBaseGameController : public engine::Node, public TableBroadcasts {
public:
    static constexpr float EmojiFlightSeconds = 0.3f;  // from the sender's seat to the target's
    explicit LBaseGameController(std::string name);
    ~LBaseGameController() override;

    // ---- fields ----------------------------------------------------------
    engine::Text* TxtAppVersion = nullptr;
    engine::Text* TxtHandId = nullptr;
    engine::Text* TxtGameMode = nullptr;
    bool EnableAppVersion = false;
    std::array<engine::Color, 4> BoardColors;
    gameui::GameMenuController* MenuDialog = nullptr;
    engine::Node* RemovePlayerDialog = nullptr;
    engine::Node* LocalPlayerWinDialog = nullptr;
    engine::Node* PrivateRoomInfoDialog = nullptr;
    engine::Node* GameWinDialog = nullptr;
    engine::Node* ChatDialog = nullptr;
    engine::Node* PlayerHudDialog = nullptr;
    engine::Node* settingsDialog = nullptr;
    engine::Button* BtnMenu = nullptr;
    engine::Button* BtnChat = nullptr;
    engine::Button* BtnRemovePlayer = nullptr;
    std::vector<LPlayerController*> Players;
    std::vector<LPlayerController*> GamePlayers;  // the seats in use (the first MaxPlayer of Players)
    std::vector<Pawn*> Pawns;
    std::vector<LPlayerPositionController*> PlayerPositions;
    std::vector<LPlayerPositionController*> PlayerPositionTransform;
    gameui::GameStartController* GameStartPanel = nullptr;
    gameui::YourTurnItem* YourTurn = nullptr;
    gameui::GameMessage* gameMessage = nullptr;
    engine::Node* emojiItem = nullptr;
    engine::Node* EmojiParent = nullptr;
    app::TableInfoModel tableInfo;

    // ---- virtual operations (slot order) ---------------------------------
    virtual void StartGame();
    virtual void SetDefaultPlayer() = 0;
    virtual void SetGameMaxPlayers(int MaxPlayer);
    virtual void SetTableStructure(const app::TableInfoModel& data) = 0;
    virtual void SetPlayerPosition(const std::vector<PlayerPositionModel>& list) = 0;
    virtual void SetPlayersTransformPosition(int DefaultPosition, bool IsDefaultSetup) = 0;
    virtual void GameStartAnimation() = 0;
    virtual void SetWinner(const std::vector<LWinningDataModel>& WinningDataList) = 0;
    virtual void SetPawnStyle() = 0;
    virtual void SetBoardStyle() = 0;
    virtual void TakeSeat(int Position) = 0;
    virtual void StandupRequest() = 0;
    virtual void GameLeaveRequest() = 0;
    virtual void SittingOut() = 0;
    virtual void ResetAllPlayer() = 0;
    virtual void SetPlayerAsEmptyOrTakeSeat() = 0;
    virtual void SetPlayersData(std::vector<app::LPlayerData> list) = 0;
    virtual void SetPlayerData(const app::LPlayerData& data) = 0;
    virtual void StandUpPlayerResponse(const PlayerInfoModel& data) = 0;
    virtual void LeavePlayerResponse() = 0;
    virtual void SetPlayerTurn(const std::optional<LTurnModel>& data) = 0;
    virtual void FindMoveablePawn(LPlayerController& player, int DiceNumber) = 0;
    virtual void OnPawnClick(Pawn& pawn, int DiceNumber) = 0;
    virtual void OnClickPlayer(LPlayerController& player) = 0;
    virtual void SetPlayerHudData(const std::string& hudJson) = 0;
    virtual void DisplayVersion();
    virtual void ShowToastMessage(const MsgModel& data);
    // A chat broadcast: the sender's seat shows the message in a bubble for 4 s (only its latest;
    // nothing while chat is off, and nothing is kept for later).
    void ShowChatMessage(const std::string& jsonData) override;
    // An emoji broadcast: a copy of the emoji flies from the sender's seat to the target seat and
    // plays there (nothing while emoji are off).
    void SendEmoji(const std::string& jsonData) override;
    // Where a seat's chat bubbles sit (each game has its own place; by default the seat itself).
    virtual engine::Node* ChatBubbleAnchor(const LPlayerController& seat) const;

    // ---- seats ------------------------------------------------------------------
    const std::vector<LPlayerController*>& GetAllPlayers() const { return GamePlayers; }
    // Seats holding a player, in ascending position.
    std::vector<LPlayerController*> GetPlayers() const;
    // Of those, the seats still playing (ACTIVE).
    std::vector<LPlayerController*> GetActivePlayers() const;
    // The seat of a player (by user id when given, else the seat at `Pos`).
    LPlayerController* GetPlayer(const std::string& UserId, int Pos = -1) const;
    // The device's own player's seat (nullptr when it has none).
    LPlayerController* GetMePlayer() const;
    // The user id of the device's own player (empty when unknown).
    virtual std::string DeviceUserId() const = 0;

    // ---- plain operations --------------------------------------------------
    engine::Color GetColor(app::PinColor color) const;
    void SetYourTurnPanel(bool on);

    // The in-game screens, reached only through these (the screens live in their own library).
    void ShowStartCountdown(bool on);
    bool IsStartCountdownShown() const;
    void ShowToast(const std::string& message, bool autoHide);
    void ShowWaitingToast(const std::string& message, int seconds);
    void HideWaitingToast();
    void OpenMenu();
    // The room information dialog of a private table waiting for players: the code and the
    // seconds left; `onBackToLobby` runs when the time is up or the user confirms leaving.
    void ShowPrivateRoomInfo(int seconds, const std::string& roomCode, std::function<void()> onBackToLobby);
    void HidePrivateRoomInfo();

    // ---- chat and emoji of online tables --------------------------------------
    // Shows the chat button (the device's seated player of an online table) in the chat setting's look.
    void ShowChatButton();
    // The chat button's look: opaque with chat on, faded with chat off.
    void ValidateChatOption();
    // The chat button: the chat dialog with chat on; otherwise the question whether to turn it on.
    void OnClickChat();
    // Tapping a seat: the player dialog in online and private games (nothing on the device).
    void OpenPlayerDialog(LPlayerController& seat);
    // Sends `emoji` to a seat when the balance shown at the start covers `cost`.
    void SendEmojiTo(const LPlayerController& seat, int emoji, int cost);
    // The menu's exit after "Yes" at an online table: the room is asked to let the user leave.
    void RequestLeaveTable();
    // The game rules: the rules page of the contact record in the system browser (the rules dialog
    // when the record has none); a toast without internet.
    void OpenGameRulesPage(app::Game game);
    // The chip balance of the device's user when the game was started (emoji costs are checked against it).
    double ShownCoins() const { return shownCoins_; }
    // The banner follows the table's game type and the rank of `deviceUserId` (the device's player).
    void OpenResultDialog(const std::vector<LWinningDataModel>& list, std::function<void()> onBackToLobby,
                          const std::string& handId, const std::string& commission, bool isLocalGame,
                          const std::string& deviceUserId);
    // Replaces the result dialog (tests, or a screen that shows it elsewhere).
    std::function<void(const std::vector<LWinningDataModel>&, std::function<void()>)> ResultDialogOverride;

protected:
    // The room's requests while an online table is shown (set by the game's SetRoom); null otherwise.
    table::RoomRequests* room_ = nullptr;
    engine::RoutineHandle clock_;
    engine::Node* syncLoader_ = nullptr;

private:
    engine::Routine VersionClock();
    // Finds the in-game screens of online tables in the scene (once each) and connects the chat button.
    void BindTableScreens();
    engine::Node* SceneTop();

    double shownCoins_ = 0;
    gameui::ChatPanelItem* chatItem_ = nullptr;  // the bubble template
    std::vector<std::pair<const engine::Node*, engine::Handle<gameui::ChatPanelItem>>> bubbles_;
    bool chatButtonConnected_ = false;
};

}  // namespace pellino::table
