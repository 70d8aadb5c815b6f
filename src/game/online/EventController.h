#pragma once
// EventController: the room's side of an online game screen, shared by both games (LEventController
// under the Ludo root, SEventController under the Snakes and Ladders root). While shown it is the
// room connection's event and broadcast listener: it keeps the events of the active room, decodes
// each payload into its record and calls the parent game controller's handler (table::OnlineTable),
// and hands chat and emoji broadcasts to table::TableBroadcasts. It raises the screen's requests
// (table::RoomRequests) as numbered events, joins the table's room, and brings the table back in
// step after a return to the foreground or a lost connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Event.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "game/table/OnlineTable.h"
#include "net/HubClient.h"
#include "net/NetUi.h"
#include "net/wire/GameEvents.h"
#include "net/wire/RoomRecords.h"

namespace pellino::net {
class ServerManager;
class SignalRConnection;
}  // namespace pellino::net

namespace pellino::online {

class EventController : public engine::Node, public table::RoomRequests {
public:
    // Which game's table this is: the room plugin, and the few points where the games differ.
    enum class Kind { Ludo, Snakes };

    EventController(std::string name, Kind kind);
    ~EventController() override;

    // The controller of the shown game screen (nullptr while none is shown).
    static EventController* Instance();
    // The code's event name, for logs ("UNKNOWN" for a code the table does not have).
    static std::string_view GetEventName(int code) { return net::GetEventName(code); }
    // The room plugin of a kind: "LudoPlugin" or "SnakeAndLadderPlugin".
    static std::string_view PluginName(Kind kind);

    Kind GameKind() const { return kind_; }
    // The stored user profile, read when the screen is shown.
    const app::UserProfileModel& UserProfile() const { return userProfile_; }
    // The room the table plays in; until it has a room id no event is taken.
    const net::RoomInfo& ActiveRoom() const { return activeRoom_; }
    void SetActiveRoom(const net::RoomInfo& room) { activeRoom_ = room; }
    // True once the room was joined (until the screen is hidden or the table left).
    bool IsJoined() const { return joined_; }

    // Replaces the loaders, toasts and scene loads (tests); nullptr restores the dialog manager's.
    void SetUi(net::INetUi* ui) { ui_ = ui ? ui : &dialogUi_; }

    // ---- receiving -----------------------------------------------------------------
    void EventResponse(const net::BaseDataModel& response);
    void OnBrodcastResponse(const net::BroadcastDataModel& response);

    // ---- table::RoomRequests -------------------------------------------------------
    // The three ways into a room, from the stored game settings record: a known room
    // (IsJoinRoom), a new private room, or matchmaking with a new public room as fallback.
    void JoinRoom() override;
    void OnDiceRoll(int DiceNumber) override;
    // Ludo only: Snakes and Ladders moves the pawn on the server after the roll.
    void OnPawnClick(int pawnId, int DiceNumber) override;
    void GameLeaveRequest() override;
    // The return-to-foreground resynchronisation: blocking loader, turn display reset, then
    // ON_APPLICATION_FOCUS when connected (not again while one waits for its answer), or
    // reconnect, announce the user and rejoin. Also the table's own ask when it lost the thread.
    void OnApplicationForground() override;
    void PurchasesEvenOdd(int EOCost) override;
    void SetEvenOdd(app::NumberChoice choice) override;
    void OnClickReadyButton(bool IsReady) override;
    void SetAutoDiceRoll(bool on) override;
    // Snakes and Ladders covers the board with the blocking loader until the server's answer
    // (the updated dice value or the next turn event) arrives.
    void OnSelectDiceNumber(int DiceNumber) override;
    void SendMessage(const table::ChatModel& message) override;
    void SendEmoji(const table::EmojiDataModel& emoji) override;
    // Loader "Exit To Lobby", leaves the room and loads the lobby.
    void LeaveRoomAndLoadLobby() override;

    // ---- joining and resynchronisation ---------------------------------------------
    // The room is joined: it becomes the active room, the blocking loader hides, GAME_INIT goes out.
    void OnJoinGame(const net::RoomInfo& roomInfo);
    void InitGame();
    // The connection is back (state Connected while a joined table is shown): announce the user,
    // rejoin, then ask for a full resynchronisation.
    void OnReconnectedToServer();
    void OnStateChanged(net::SignalRConnection& connection, net::ConnectionState oldState,
                        net::ConnectionState newState);

    // Raises a request: method = code in decimal, action code 0, an event envelope. `members`
    // follow "UserId"; every value is text.
    void RaiseEvent(net::LEventCode code, std::vector<std::pair<std::string, std::string>> members = {});
    // A public broadcast of the room (chat, emoji).
    void PublicBrodcast(std::string_view method, const app::RawJson& data);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // The game settings record as stored (defaults when there is none).
    app::TableInfoModel StoredTable() const;
    // The room to rejoin: the record's ids, or the joined room's when the record has none.
    net::RoomInfo RejoinTarget() const;
    // A failed login or rejoin during a resynchronisation: loader "Loading Data", then the lobby.
    void GiveUpToLobby(const char* why);
    // Announces the user and rejoins the room; then either asks for the whole state
    // (ON_APPLICATION_FOCUS, the loader stays until its answer) or hides the loader.
    void Rejoin(bool askForState);
    void LoadLobby();
    void HideDiceChoiceLoader();
    template <class T, class Handler>
    void DecodeRecord(int code, const std::string& text, Handler&& handler);
    template <class T, class Handler>
    void DecodeList(int code, const std::string& text, Handler&& handler);

    Kind kind_;
    net::DialogNetUi dialogUi_;
    net::INetUi* ui_ = &dialogUi_;
    table::OnlineTable* table_ = nullptr;
    table::TableBroadcasts* broadcasts_ = nullptr;
    net::ServerManager* server_ = nullptr;
    app::UserProfileModel userProfile_;
    net::RoomInfo activeRoom_;
    bool joined_ = false;
    bool joining_ = false;
    // The blocking loader waits for ON_APPLICATION_FOCUS_RESPONSE (or a join or rejoin).
    bool focusLoader_ = false;
    // The blocking loader of a Snakes and Ladders number choice waits for the server's answer.
    bool diceChoiceLoader_ = false;
    // A foreground reconnection is running: its own connect must not start a second rejoin.
    bool reconnecting_ = false;
    app::Event<>::Token foregroundToken_ = 0;
    std::uint64_t stateToken_ = 0;
    bool attached_ = false;
};

}  // namespace pellino::online
