#pragma once

#include <functional>
#include <string>

#include "app/SingleInstance.h"
#include "app/models/TableInfoModel.h"
#include "net/SignalRConnection.h"

namespace pellino::net {

// The application's room connection: the listener slots through which the call controller and
// the game's event controller receive messages, the room the user is in (ActiveRoom), room
// joins and leaves, the user announcement, and the "Connecting" loader and connection toasts.
class ServerManager : public SignalRConnection, public app::SingleInstance<ServerManager> {
public:
    struct Identity {
        std::function<std::string()> deviceId;      // default: the application manager's
        std::function<NullableString()> ipAddress;  // default: the device manager's public address
    };

    ServerManager(Settings settings, PayloadCipher cipher, std::unique_ptr<IHubClient> hub, Services services,
                  Identity identity = {});
    ~ServerManager() override;

    // The manager exists only while online play is on (a payload key and a server address are
    // configured). Screens that may run without it ask HasInstance() or TryInstance() first;
    // Instance() without one is a wiring fault and stops the program with that reason.
    static ServerManager& Instance();
    static ServerManager* TryInstance() { return HasInstance() ? &Instance() : nullptr; }
    using app::SingleInstance<ServerManager>::HasInstance;

    // With the network up: the "Connecting" loader, then the connection opens. Without it: the
    // "Tips" dialog whose "Reconnect" button tries again with the same callbacks.
    void Connect(std::function<void()> OnConnected, std::function<void(std::string)> OnFailedToConnect);
    // Stores the callbacks and announces the user {UserId, public address, 0, 0, device id}.
    void ConnectUser(const std::string& UserId, std::function<void()> OnUserConnect,
                     std::function<void()> OnUserConnectToFailed);
    // Ensures the connection, then sends an envelope with the active room's ids.
    void RaiseEvent(const std::string& method, const RawJson& data, int actionCode, RequestType requestType) override;
    void PublicBrodcast(const std::string& method, const RawJson& data);
    // Matchmaking (RandomJoin) or a named room (CreateAndJoin); Join sends nothing.
    void JoinGame(const app::TableInfoModel& TableInfo, GameJoinMode gameJoinMode,
                  std::function<void(const RoomInfo&)> OnJoinedRoom,
                  std::function<void(const RoomInfo&)> OnJoinedRoomFailed, bool IsPublicRoom);
    // A known room: a running game found at login, or a private table by code.
    void JoinGame(const NullableString& LobbyId, const NullableString& RoomId, const NullableString& LobbyName,
                  const NullableString& RoomName, const NullableString& PluginName,
                  std::function<void(const RoomInfo&)> OnJoinedRoom,
                  std::function<void(const RoomInfo&)> OnJoinedRoomFailed);
    // The failure callback gets nothing when the connection cannot be ensured.
    void ReJoinRoom(const RoomInfo& roomInfo, std::function<void(const RoomInfo&)> OnJoinedRoom,
                    std::function<void(const RoomInfo*)> OnJoinedRoomFailed);
    void LeaveRoom(std::function<void(const RoomInfo&)> OnLeaveRoomResponse);

    // Single listener slots; attaching replaces an earlier listener.
    void AttachRpc(std::function<void(const BaseDataModel&)> listener) { RpcResponse = std::move(listener); }
    void AttachEvent(std::function<void(const BaseDataModel&)> listener) { EventSlot = std::move(listener); }
    void AttachPublicBrodcast(std::function<void(const BroadcastDataModel&)> listener) {
        BroadcastSlot = std::move(listener);
    }
    void DetachRpc() { RpcResponse = nullptr; }
    // Clears both the event and the broadcast slots.
    void DetachEvent() {
        EventSlot = nullptr;
        BroadcastSlot = nullptr;
    }
    void DetachPublicBrodcast() { BroadcastSlot = nullptr; }

    const RoomInfo& ActiveRoom() const { return activeRoom_; }

    void OnReconnecting() override;
    void OnStateChanged(ConnectionState oldState, ConnectionState newState) override;
    void OnUserConnected(const LobbyInfo& info) override;
    void OnConnectUserFailed(const LobbyInfo& info) override;
    void OnRoomJoined(const RoomInfo& info) override;
    void OnRoomJoinFailed(const RoomInfo& info) override;
    void OnSwitchRoom(const RoomInfo& info) override;
    void OnLeaveRoom(const RoomInfo& info) override;

    std::function<void(const RoomInfo&)> OnSwitchRoomResponse;

private:
    void Dispatch(const BaseDataModel& envelope);
    void DispatchBroadcast(const BroadcastDataModel& message);
    void OnInternetState(InternetState state);
    // A signed-in user, a call waiting for the connection, or a room: what the "Connecting"
    // loader of a lost network stands for.
    bool HasSomethingToWaitFor() const;
    // Runs `send` once the connection is up; logs and drops it otherwise.
    void WhenAlive(const char* what, std::function<void()> send);

    Identity identity_;
    RoomInfo activeRoom_;
    bool userAnnounced_ = false;
    std::function<void()> OnUserConnect;
    std::function<void()> OnUserConnectToFailed;
    std::function<void(const BaseDataModel&)> RpcResponse;
    std::function<void(const BaseDataModel&)> EventSlot;
    std::function<void(const BroadcastDataModel&)> BroadcastSlot;
    std::function<void(const RoomInfo&)> OnJoinedRoom;
    std::function<void(const RoomInfo&)> OnJoinedRoomFailed;
    std::function<void(const RoomInfo&)> OnLeaveRoomResponse;
    app::Event<InternetState>::Token internetToken_ = 0;
    app::Event<const BaseDataModel&>::Token eventToken_ = 0;
    app::Event<const BroadcastDataModel&>::Token broadcastToken_ = 0;
};

}  // namespace pellino::net
