/*
 * Holds the texts that go over the wire as map keys, hub method names and the hub name.
 * RoomRequests builds its maps from the keys, and SignalRHubClient registers and calls under
 * HubName. The text is what the server sees, so a member can be renamed freely but its value
 * cannot.
 */
#pragma once

#include <string_view>

namespace pellino::net {

// Key strings of the room protocol: join request keys and hub method names.
struct NetworkConstent {
    // The key texts differ in the case of their first letter; keep each as it is.
    static constexpr std::string_view Lobby = "lobby";
    // The value under this key is a Methods number in digits, such as "2" for JoinRandomRoom, not
    // one of the method names below.
    static constexpr std::string_view Method = "Method";
    static constexpr std::string_view RoomName = "roomName";
    static constexpr std::string_view RoomOption = "roomOptions";
    static constexpr std::string_view PluginName = "Plugin";
    static constexpr std::string_view IsPublicRoom = "IsPublicRoom";
    static constexpr std::string_view RoomId = "RoomId";
    static constexpr std::string_view LobbyId = "LobbyId";
    static constexpr std::string_view Data = "Data";

    // Client to server.
    static constexpr std::string_view OnRequestEvent = "OnRequestEvent";
    static constexpr std::string_view ConnectUser = "ConnectUser";
    static constexpr std::string_view JoinRoom = "JoinRoom";
    // The text has a capital J, unlike the member's name.
    static constexpr std::string_view RejoinRoom = "ReJoinRoom";
    static constexpr std::string_view LeaveRoom = "LeaveRoom";
    static constexpr std::string_view PublicBroadcast = "PublicBroadcast";

    // Server to client.
    static constexpr std::string_view EventResponse = "EventResponse";
    static constexpr std::string_view OnPublicBroadcast = "OnPublicBroadcast";
    static constexpr std::string_view OnConnectUser = "OnConnectUser";
    static constexpr std::string_view OnConnectUserFailed = "OnConnectUserFailed";
    static constexpr std::string_view OnRoomJoined = "OnRoomJoined";
    static constexpr std::string_view OnRoomJoinFailed = "OnRoomJoinFailed";
    static constexpr std::string_view OnLeaveRoom = "OnLeaveRoom";
    static constexpr std::string_view OnSwitchRoom = "OnSwitchRoom";

    // Matches the member name of Hubs::Event.
    static constexpr std::string_view HubName = "Event";
    // The spelling is the one users have always seen.
    static constexpr std::string_view ERROR_SERVER_ADDRESS_NOT_FOUND = "Invelid server address!";
};

}  // namespace pellino::net
