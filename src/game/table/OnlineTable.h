#pragma once
// The two sides of a game screen at a room's table.
//
// RoomRequests: what the screen asks of the room (the event layer raises each as a numbered
// request to the server); the game controllers hold one while an online table is shown and never
// reach the connection themselves.
//
// OnlineTable: what a game controller does with the room's events once the event layer has
// decoded them (both games implement it; the names are the handlers of the event table). Turns,
// rolls and moves go on from there through the controller's source of turns: a room source fed by
// these handlers reports them as TurnSink outcomes, so the screen plays online the same way it
// plays on the device. TableBroadcasts: the chat and emoji broadcasts, handled alike by both games.
#include <optional>
#include <string>
#include <vector>

#include "app/Enums.h"
#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"
#include "game/table/OnlineModels.h"
#include "game/table/TableModels.h"

namespace pellino::table {

class RoomRequests {
public:
    virtual ~RoomRequests() = default;
    // Joins, creates or re-enters the table's room (from the game settings record); the lobby
    // loads on a final failure. Once in, GAME_INIT follows by itself.
    virtual void JoinRoom() = 0;
    virtual void OnDiceRoll(int DiceNumber) = 0;
    virtual void OnPawnClick(int pawnId, int DiceNumber) = 0;
    virtual void GameLeaveRequest() = 0;
    virtual void OnApplicationForground() = 0;
    virtual void PurchasesEvenOdd(int EOCost) = 0;
    virtual void SetEvenOdd(app::NumberChoice choice) = 0;
    virtual void OnClickReadyButton(bool IsReady) = 0;
    virtual void SetAutoDiceRoll(bool on) = 0;
    virtual void OnSelectDiceNumber(int DiceNumber) = 0;
    virtual void SendMessage(const ChatModel& message) = 0;
    virtual void SendEmoji(const EmojiDataModel& emoji) = 0;
    // Leaves the room and loads the lobby (the online end of LeavePlayerResponse).
    virtual void LeaveRoomAndLoadLobby() = 0;
};

class OnlineTable {
public:
    virtual ~OnlineTable() = default;

    // The room's requests while an online table is shown; null otherwise. Not owned.
    virtual void SetRoom(RoomRequests* room) = 0;

    // ---- table and seats -----------------------------------------------------------
    virtual void SetTableStructure(const app::TableInfoModel& data) = 0;
    virtual void SetPlayerPosition(const std::vector<PlayerPositionModel>& list) = 0;
    virtual void SetPlayersData(std::vector<app::LPlayerData> list) = 0;
    virtual void StandUpPlayerResponse(const PlayerInfoModel& data) = 0;
    virtual void ShowToastMessage(const MsgModel& data) = 0;
    virtual void SetWaitGameInfo(const PrivateGameDataModel& data) = 0;
    virtual void SetReadyButtonIsEnable(const std::vector<ReadyDataModel>& list) = 0;
    virtual void SetReadyStatus(const ReadyDataModel& data) = 0;
    virtual void SetGameHandId(const HandIdDataModel& data) = 0;
    virtual void GameStartAnimation() = 0;
    virtual void LeavePlayerResponse() = 0;

    // ---- turns, rolls, moves -------------------------------------------------------
    virtual void SetPlayerTurn(const std::optional<LTurnModel>& data) = 0;
    virtual void OnDiceRollResponse(const DiceRollData& data) = 0;
    virtual void SetPlayerDiceTimer(const PawnSelectenTimeDataModel& data) = 0;
    virtual void SetMovePawnData(const PawnClickData& data) = 0;
    virtual void SetTurnSkip(const TurnSkipDataModel& data) = 0;
    virtual void SyncGameData(const std::vector<SyncGameDataModel>& list) = 0;
    virtual void SetWinner(const std::vector<LWinningDataModel>& list) = 0;
    // Every seat hides its turn display and withdraws its offers (before a resynchronisation).
    virtual void ResetActiveTurn() = 0;

    // ---- even/odd ------------------------------------------------------------------
    virtual void UpdateEvenOdd(const EvenOddDataModel& data, bool IsPurchases) = 0;
};

// What a screen at a room's table does with the table's public broadcasts (the JSON text of the
// payload): chat bubbles and flying emoji, the same for both games.
class TableBroadcasts {
public:
    virtual ~TableBroadcasts() = default;
    virtual void ShowChatMessage(const std::string& jsonData) = 0;
    virtual void SendEmoji(const std::string& jsonData) = 0;
};

}  // namespace pellino::table
