#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Event.h"
#include "net/HubClient.h"
#include "net/NetUi.h"
#include "net/wire/PayloadCipher.h"
#include "net/wire/RoomRecords.h"

namespace pellino::engine {
class Scheduler;
}

namespace pellino::net {

// The room layer: owns the hub connection, builds and encrypts the wire messages, decrypts and
// parses incoming ones, watches the device's reachability and re-opens a closed connection on a
// timer (first after 1 s, then every 5 s). A message that does not decrypt or parse is logged
// and dropped; it never reaches a handler. All of it runs on the update thread.
class SignalRConnection {
public:
    struct Settings {
        std::string serverAddress;  // host:port, or an address with its own scheme
        bool IsAllowHttp = true;    // plain http (development servers)
    };
    struct Services {
        engine::Scheduler* scheduler = nullptr;  // timers and the once-per-frame network watch
        std::function<bool()> isReachable;       // the platform's network reachability
        INetUi* ui = nullptr;
    };

    // The multicast events; listeners add and remove themselves.
    static inline app::Event<const BaseDataModel&> EventResponse;
    static inline app::Event<const BroadcastDataModel&> BrodcastResponse;
    static inline app::Event<InternetState> InternetStateChange;
    static inline app::Event<> ReconnectedToServer;
    static inline app::Event<SignalRConnection&, ConnectionState, ConnectionState> ConnectionStateChanged;

    SignalRConnection(Settings settings, PayloadCipher cipher, std::unique_ptr<IHubClient> hub, Services services);
    virtual ~SignalRConnection();
    SignalRConnection(const SignalRConnection&) = delete;
    SignalRConnection& operator=(const SignalRConnection&) = delete;

    // The hub endpoint of an address: the address's own scheme (http only when plain addresses
    // are allowed), or http/https by the switch for a bare host:port; then "/signalr". Nothing
    // for a blank address or a plain one that is not allowed.
    static std::optional<std::string> Endpoint(std::string_view serverAddress, bool allowHttp);

    // Ensures the connection: a connected one calls OnConnected at once; a closed one is opened;
    // any other state asks the client to reconnect. The callbacks wait in single slots (a later
    // call replaces the callbacks of an earlier one still waiting).
    void IsAlive(std::function<void()> OnConnected, std::function<void(std::string)> OnFailedToConnect);
    void Connect(std::function<void()> OnConnected, std::function<void(std::string)> OnFailedToConnect);
    ConnectionState GetConnectionState() const;
    bool IsOfflineMode() const { return _IsOfflineMode; }
    // Entering offline mode closes the connection and stops the watch, state handling and toasts.
    void SetIsOfflineMode(bool offline);
    bool IsDisconnected() const { return isDisconnected; }
    bool IsDisconnectToInternet() const { return isDisconnectToInternet_; }
    const std::string& EndpointUrl() const { return endpoint_; }

    // Runs the network watch once; the scheduler calls it every frame.
    void WatchNetwork();

    // ---- overridable operations, in their order ----
    // The set-up: endpoint, handlers, notifications (run once by the constructor of the manager).
    virtual void Setup();
    virtual void Disconnect(std::function<void()> OnDisconnected);
    virtual void OnConnected();
    virtual void OnClosed();
    virtual void OnError(const std::string& error);
    virtual void OnReconnecting();
    virtual void OnReconnected();
    virtual void OnStateChanged(ConnectionState oldState, ConnectionState newState);
    virtual void ClearBuffer();
    virtual void RaiseEvent(const std::string& method, const RawJson& data, int actionCode, RequestType requestType);
    virtual void OnUserConnected(const LobbyInfo& info);
    virtual void OnConnectUserFailed(const LobbyInfo& info);
    virtual void OnRoomJoined(const RoomInfo& info);
    virtual void OnRoomJoinFailed(const RoomInfo& info);
    virtual void OnSwitchRoom(const RoomInfo& info);
    virtual void OnLeaveRoom(const RoomInfo& info);

protected:
    // Encrypts the record's JSON and calls the hub method with it.
    template <class T>
    void SendPayload(const std::string& method, const T& record);
    void SendText(const std::string& method, const std::string& json);
    INetUi* Ui() const { return services_.ui; }
    bool NetworkReachable() const { return !services_.isReachable || services_.isReachable(); }
    engine::Scheduler* Timers() const { return services_.scheduler; }
    // A pending-callback slot is taken: returns it and leaves the slot empty.
    template <class F>
    static F Take(F& slot) {
        F f = std::move(slot);
        slot = nullptr;
        return f;
    }

    std::string serverAddress;
    bool IsAllowHttp = true;
    bool _IsOfflineMode = false;
    bool isDisconnected = false;
    std::function<void()> _OnConnected;
    std::function<void(std::string)> _OnFailedToConnect;
    std::function<void(std::string)> _OnErrorOccured;
    std::function<void()> _OnDisconnected;

private:
    void RegisterHandlers();
    void StartCloseReconnect();
    void StopCloseReconnect();
    void CloseReconnectRun();
    void StopNetworkToast();

    PayloadCipher cipher_;
    std::unique_ptr<IHubClient> signalR;
    Services services_;
    std::string endpoint_;
    bool setUp_ = false;
    bool isDisconnectToInternet_ = false;
    bool reconnectingByTimer_ = false;
    bool wasConnected_ = false;
    std::uint64_t closeReconnectTimer_ = 0;
    std::uint64_t networkToastTimer_ = 0;
    std::uint64_t networkWatch_ = 0;
};

}  // namespace pellino::net
