/*
 * Turns room operations into hub messages and hands the server's answers back to whoever asked. A
 * join or leave parks its reply callback in a member, waits for a live connection and is then
 * sent; events, broadcasts and leaves carry the ids held in activeRoom_. Answers arrive from the
 * base class in two ways: as virtual hooks such as OnRoomJoined, which update activeRoom_ before
 * running the parked callback, and as base events that Dispatch and DispatchBroadcast pass to the
 * attached slots. The constructor subscribes to those events and the destructor ends the
 * subscriptions.
 */
#include "net/ServerManager.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>

#include "app/ApplicationManager.h"
#include "app/DeviceManager.h"
#include "app/PreferenceManager.h"
#include "net/RpcController.h"
#include "net/wire/NetworkConstent.h"
#include "net/wire/RoomRequests.h"

namespace pellino::net {

namespace {
constexpr const char* kLog = "ServerManager";
using NC = NetworkConstent;

// Falls back to a default profile both when there is no preference manager and when no profile is
// stored, so a join can be built before sign-in.
app::UserProfileModel StoredProfile() {
    if (app::PreferenceManager::HasInstance())
        if (auto p = app::PreferenceManager::GetUserProfile()) return *p;
    return {};
}
app::HudDataModel StoredHud() {
    if (app::PreferenceManager::HasInstance()) return app::PreferenceManager::GetHudData();
    return {};
}
// Turns a null name into an engaged empty string, so the request builders below get a value even
// for a table without a lobby or room name.
NullableString OrEmpty(const NullableString& s) {
    return s ? s : NullableString(std::string());
}
}  // namespace

ServerManager::ServerManager(Settings settings, PayloadCipher cipher, std::unique_ptr<IHubClient> hub,
                             Services services, Identity identity)
    : SignalRConnection(std::move(settings), std::move(cipher), std::move(hub), std::move(services)),
      identity_(std::move(identity)) {
    // The defaults are functions, not values: they run at each ConnectUser, so a manager created
    // after this constructor still supplies its data. Without the manager the device id is empty
    // and the address is null.
    if (!identity_.deviceId)
        identity_.deviceId = [] {
            return app::ApplicationManager::HasInstance() ? app::ApplicationManager::Instance().GetDeviceId()
                                                          : std::string();
        };
    if (!identity_.ipAddress)
        identity_.ipAddress = []() -> NullableString {
            return app::DeviceManager::HasInstance() ? app::DeviceManager::Instance().IpAddress() : std::nullopt;
        };
    // Called from this body and not from the base constructor, because only now is identity_ ready
    // and do virtual calls reach this class's overrides.
    Setup();
    internetToken_ = InternetStateChange.Subscribe([this](InternetState s) { OnInternetState(s); });
    eventToken_ = EventResponse.Subscribe([this](const BaseDataModel& m) { Dispatch(m); });
    broadcastToken_ = BrodcastResponse.Subscribe([this](const BroadcastDataModel& m) { DispatchBroadcast(m); });
}

ServerManager& ServerManager::Instance() {
    // Creates nothing when the manager is absent; it prints which check the caller missed before
    // the base lookup runs.
    if (!HasInstance())
        std::fputs("pellino: the room connection was used while online play is off "
                   "(no payload key or room server configured); check ServerManager::HasInstance() first\n",
                   stderr);
    return app::SingleInstance<ServerManager>::Instance();
}

ServerManager::~ServerManager() {
    // The listeners capture this, so they must be gone before the members they use are destroyed.
    InternetStateChange.Unsubscribe(internetToken_);
    EventResponse.Unsubscribe(eventToken_);
    BrodcastResponse.Unsubscribe(broadcastToken_);
}

// ---- operations ----

void ServerManager::Connect(std::function<void()> onConnected, std::function<void(std::string)> onFailed) {
    if (!NetworkReachable()) {
        if (Ui())
            Ui()->ShowInfoDialog("Tips", "Please check internet connection!", "Reconnect",
                                 app::ApplicationManager::GetNetworkIcon(),
                                 [this, onConnected, onFailed] { Connect(onConnected, onFailed); });
        return;
    }
    if (Ui()) Ui()->ShowLoader("Connecting");
    // The class name is needed here: an unqualified call would enter this method again.
    SignalRConnection::Connect(std::move(onConnected), std::move(onFailed));
}

void ServerManager::ConnectUser(const std::string& userId, std::function<void()> onUserConnect,
                                std::function<void()> onUserConnectToFailed) {
    // Both callbacks stay stored after they run, so a repeated answer from the server runs them
    // again until the next ConnectUser replaces them.
    OnUserConnect = std::move(onUserConnect);
    OnUserConnectToFailed = std::move(onUserConnectToFailed);
    // Set before the answer arrives, so a connection lost in between already counts the user as
    // waiting; OnConnectUserFailed takes it back.
    userAnnounced_ = true;
    Actor actor;
    actor.UserId = userId;
    actor.IpAddress = identity_.ipAddress();
    actor.DeviceId = identity_.deviceId();
    // Goes straight out without WhenAlive, so the caller has to bring the connection up first.
    SendPayload(std::string(NC::ConnectUser), actor);
}

// The failure handler keeps only the pointer in what, which must therefore outlive the wait; the
// callers pass string literals. With an open connection, send runs before this method returns.
void ServerManager::WhenAlive(const char* what, std::function<void()> send) {
    IsAlive(std::move(send), [what](const std::string& error) {
        spdlog::warn("{}::Failed to connect server ({}: {})", kLog, what, error);
    });
}

void ServerManager::RaiseEvent(const std::string& method, const RawJson& data, int actionCode,
                               RequestType requestType) {
    // Method and data are captured by copy because the send may happen after the caller has
    // returned. The room ids are read inside the lambda, so the envelope names the room that is
    // active when it leaves, not when it was raised.
    WhenAlive("RaiseEvent", [this, method, data, actionCode, requestType] {
        BaseDataModel envelope;
        envelope.Type = requestType;
        envelope.RoomId = activeRoom_.RoomId;
        envelope.LobbyId = activeRoom_.LobbyId;
        envelope.Method = method;
        envelope.Data = data;
        envelope.Status = false;
        envelope.ActionCode = actionCode;
        SendPayload(std::string(NC::OnRequestEvent), envelope);
    });
}

void ServerManager::PublicBrodcast(const std::string& method, const RawJson& data) {
    WhenAlive("PublicBrodcast", [this, method, data] {
        BroadcastDataModel message;
        message.RoomId = activeRoom_.RoomId;
        message.LobbyId = activeRoom_.LobbyId;
        message.Method = method;
        message.Data = data;
        SendPayload(std::string(NC::PublicBroadcast), message);
    });
}

void ServerManager::JoinGame(const app::TableInfoModel& table, GameJoinMode mode,
                             std::function<void(const RoomInfo&)> onJoined,
                             std::function<void(const RoomInfo&)> onFailed, bool isPublicRoom) {
    // Stored before anything is sent, so the reply finds its callback. There is one pair for all
    // kinds of join, and a newer join replaces it.
    OnJoinedRoom = std::move(onJoined);
    OnJoinedRoomFailed = std::move(onFailed);
    // Profile and HUD data are read now; a send that has to wait for the connection still carries
    // these values.
    auto options = RoomRequests::ForTable(table, StoredProfile(), StoredHud());
    auto lobby = OrEmpty(table.LobbyName);
    auto room = OrEmpty(table.RoomName);
    auto plugin = table.Plugin;
    WhenAlive("JoinGame", [this, mode, options, lobby, room, plugin, isPublicRoom] {
        if (mode == GameJoinMode::CreateAndJoin)
            SendPayload(std::string(NC::JoinRoom),
                        RoomRequests::JoinOrCreateRoom(lobby, room, plugin, options, isPublicRoom));
        else if (mode == GameJoinMode::RandomJoin)
            SendPayload(std::string(NC::JoinRoom), RoomRequests::JoinRandomRoom(lobby, plugin, options, isPublicRoom));
    });
}

void ServerManager::JoinGame(const NullableString& lobbyId, const NullableString& roomId,
                             const NullableString& lobbyName, const NullableString& roomName,
                             const NullableString& pluginName, std::function<void(const RoomInfo&)> onJoined,
                             std::function<void(const RoomInfo&)> onFailed) {
    OnJoinedRoom = std::move(onJoined);
    OnJoinedRoomFailed = std::move(onFailed);
    auto body = RoomRequests::JoinRoom(lobbyName, roomName, lobbyId, roomId, pluginName,
                                       RoomRequests::ForKnownRoom(StoredProfile(), StoredHud()));
    WhenAlive("JoinRoom", [this, body] { SendPayload(std::string(NC::JoinRoom), body); });
}

void ServerManager::ReJoinRoom(const RoomInfo& roomInfo, std::function<void(const RoomInfo&)> onJoined,
                               std::function<void(const RoomInfo*)> onFailed) {
    OnJoinedRoom = std::move(onJoined);
    // The slot takes a reference while the caller's callback takes a pointer. A refusal by the
    // server passes the address of its room info, valid only during the call.
    OnJoinedRoomFailed = [onFailed](const RoomInfo& info) {
        if (onFailed) onFailed(&info);
    };
    auto body = RoomRequests::ReJoinRoom(roomInfo.LobbyId, roomInfo.RoomId);
    // Uses IsAlive directly, since WhenAlive would only log a failed connection and the caller
    // must hear of it. The null pointer below tells that case from a refusal.
    IsAlive(
        [this, body] {
            if (Ui()) Ui()->ShowLoader("Synchronizing game data");
            SendPayload(std::string(NC::RejoinRoom), body);
        },
        [onFailed](const std::string& error) {
            spdlog::warn("{}::Failed to connect server (ReJoinRoom: {})", kLog, error);
            if (onFailed) onFailed(nullptr);
        });
}

void ServerManager::LeaveRoom(std::function<void(const RoomInfo&)> onLeave) {
    OnLeaveRoomResponse = std::move(onLeave);
    // activeRoom_ is left as it is until the server confirms in OnLeaveRoom, so the ids are still
    // there when the request goes out.
    WhenAlive("LeaveRoom", [this] {
        SendPayload(std::string(NC::LeaveRoom), RoomRequests::LeaveRoom(activeRoom_.LobbyId, activeRoom_.RoomId));
    });
}

// ---- receiving ----

void ServerManager::Dispatch(const BaseDataModel& envelope) {
    // A type other than EVENT or RPC is ignored. Exceptions from the RPC listener end here with a
    // log line; those from the event listener leave this method.
    if (envelope.Type == RequestType::EVENT) {
        if (EventSlot) EventSlot(envelope);
    } else if (envelope.Type == RequestType::RPC) {
        if (!RpcResponse) return;
        try {
            RpcResponse(envelope);
        } catch (const std::exception& e) {
            spdlog::error("{}::Please check the error::{}", kLog, e.what());
        } catch (...) {
            spdlog::error("{}::Please check the error::(unknown)", kLog);
        }
    }
}

void ServerManager::DispatchBroadcast(const BroadcastDataModel& message) {
    if (BroadcastSlot) BroadcastSlot(message);
}

// The base repeats Disconnect while the network is away, so the toast comes back each time. The
// return of the network needs no action here.
void ServerManager::OnInternetState(InternetState state) {
    if (state == InternetState::Disconnect && !IsOfflineMode() && Ui()) {
        // With nothing to wait for (a screen before sign-in) the loader would only cover the
        // screen's own offline offer; the toast still says why nothing works.
        if (HasSomethingToWaitFor()) Ui()->ShowLoader("Connecting");
        Ui()->ShowToast("Please check internet connection!");
    }
}

bool ServerManager::HasSomethingToWaitFor() const {
    // The base empties its callback fields once they are used, so a filled one means a caller is
    // still waiting; queued RPC requests count as well.
    const bool callWaiting = _OnConnected || _OnFailedToConnect ||
                             (RpcController::HasInstance() && !RpcController::Instance().RpcRequestsList().empty());
    const bool inRoom = activeRoom_.RoomId && !activeRoom_.RoomId->empty();
    // The announcement stands for the user until the stored profile goes (log-out).
    bool signedIn = false;
    if (userAnnounced_ && app::PreferenceManager::HasInstance())
        if (auto profile = app::PreferenceManager::GetUserProfile())
            signedIn = profile->UserId && !profile->UserId->empty();
    return signedIn || callWaiting || inRoom;
}

void ServerManager::OnReconnecting() {
    spdlog::info("{}::OnReconnecting", kLog);
}

void ServerManager::OnStateChanged(ConnectionState oldState, ConnectionState newState) {
    // The base goes first: it informs the listeners and starts or stops the reconnect timer, which
    // must happen whether or not a loader is shown.
    SignalRConnection::OnStateChanged(oldState, newState);
    // Only while something waits for the connection (a signed-in user, a call, a room): an
    // offline guest's lobby with the server away is not covered by a loader nobody hides.
    if (!IsOfflineMode() && newState != ConnectionState::Connected && Ui() && HasSomethingToWaitFor())
        Ui()->ShowLoader("Connecting");
}

void ServerManager::OnUserConnected(const LobbyInfo&) {
    if (OnUserConnect) OnUserConnect();
}

void ServerManager::OnConnectUserFailed(const LobbyInfo&) {
    userAnnounced_ = false;
    if (OnUserConnectToFailed) OnUserConnectToFailed();
}

void ServerManager::OnRoomJoined(const RoomInfo& info) {
    // Stored before the callback runs, so the callback can already raise events that carry the new
    // room's ids.
    activeRoom_ = info;
    if (OnJoinedRoom) OnJoinedRoom(activeRoom_);
}

void ServerManager::OnRoomJoinFailed(const RoomInfo& info) {
    // Only the two ids are cleared; the other fields keep their last values. An absent RoomId is
    // what HasSomethingToWaitFor reads as being in no room.
    activeRoom_.LobbyId.reset();
    activeRoom_.RoomId.reset();
    if (OnJoinedRoomFailed) OnJoinedRoomFailed(info);
}

void ServerManager::OnLeaveRoom(const RoomInfo& info) {
    activeRoom_.LobbyId.reset();
    activeRoom_.RoomId.reset();
    if (OnLeaveRoomResponse) OnLeaveRoomResponse(info);
}

void ServerManager::OnSwitchRoom(const RoomInfo& info) {
    // The old room ends here. New ids come with a later OnRoomJoined, so events raised from the
    // callback carry none.
    activeRoom_.LobbyId.reset();
    activeRoom_.RoomId.reset();
    if (OnSwitchRoomResponse) OnSwitchRoomResponse(info);
}

}  // namespace pellino::net
