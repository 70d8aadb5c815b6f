/*
 * Keeps one hub connection usable: it opens and closes it, encrypts what goes out, decodes what
 * comes in and brings it back after a loss. Setup must run before anything else, as it wires the
 * hub's notifications and message handlers to the virtual hooks. Callers leave one pair of
 * callbacks in _OnConnected and _OnFailedToConnect, which the hub's outcome later consumes. Two
 * recovery paths run on scheduler timers: a closed state starts repeated reopening, and
 * WatchNetwork reports the network's loss and return. Offline mode silences both.
 */
#include "net/SignalRConnection.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "engine/Scheduler.h"
#include "net/wire/NetworkConstent.h"
#include "net/wire/WireCodec.h"

namespace pellino::net {

namespace {
constexpr const char* kLog = "SignalRConnection";
// First delay and repeat interval, in the scheduler's time unit: if nothing stops the timer,
// reopening is tried at 1, 6, 11 and so on after a close.
constexpr float kCloseReconnectFirst = 1.0f;
constexpr float kCloseReconnectEvery = 5.0f;
constexpr float kNetworkToastFirst = 0.5f;
constexpr float kNetworkToastEvery = 5.0f;

// Returns a view into the same text without copying, so the result is valid only as long as the
// caller's string. Text made up only of blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && app::detail::EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// Runs a handler so that an exception ends only this message.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        spdlog::error("{}::{}::handler failed: {}", kLog, what, e.what());
    } catch (...) {
        spdlog::error("{}::{}::handler failed", kLog, what);
    }
}
}  // namespace

// Only stores its arguments. The hub must not be null, since Setup and GetConnectionState use it
// unchecked; the wiring waits for Setup, which the derived class calls.
SignalRConnection::SignalRConnection(Settings settings, PayloadCipher cipher, std::unique_ptr<IHubClient> hub,
                                     Services services)
    : serverAddress(std::move(settings.serverAddress)),
      IsAllowHttp(settings.IsAllowHttp),
      cipher_(std::move(cipher)),
      signalR(std::move(hub)),
      services_(std::move(services)) {}

SignalRConnection::~SignalRConnection() {
    // The timer callbacks capture this, so they have to be cancelled before the object goes.
    if (auto* s = Timers()) {
        s->Cancel(closeReconnectTimer_);
        s->Cancel(networkToastTimer_);
        s->Cancel(networkWatch_);
    }
    // Replaces the notifications, which also capture this, so a late state change in the hub does
    // not reach a destroyed object.
    if (signalR) signalR->SetNotifications({});
}

std::optional<std::string> SignalRConnection::Endpoint(std::string_view address, bool allowHttp) {
    address = Trim(address);
    while (!address.empty() && address.back() == '/') address.remove_suffix(1);
    if (address.empty()) return std::nullopt;
    std::string base;
    if (StartsWithNoCase(address, "https://")) {
        base = std::string(address);
    } else if (StartsWithNoCase(address, "http://")) {
        // Plain http is refused unless the settings allow it; it is not upgraded to https.
        if (!allowHttp) return std::nullopt;
        base = std::string(address);
    } else if (address.find("://") != std::string_view::npos) {
        return std::nullopt;
    } else {
        base = (allowHttp ? "http://" : "https://") + std::string(address);
    }
    return base + "/signalr";
}

void SignalRConnection::Setup() {
    // A second call does nothing, so handlers and the network watch are registered once.
    if (setUp_) return;
    setUp_ = true;
    // An unusable address becomes an empty endpoint. Nothing fails here; Connect reports it to its
    // caller.
    endpoint_ = Endpoint(serverAddress, IsAllowHttp).value_or(std::string());
    IHubClient::Notifications n;
    n.connected = [this] { OnConnected(); };
    n.closed = [this] { OnClosed(); };
    n.error = [this](const std::string& e) { OnError(e); };
    n.openFailed = [this](const std::string& e) {
        spdlog::warn("{}::connection failed: {}", kLog, e);
        // The waiting caller hears of the failure first, then the general error hook does.
        if (auto f = Take(_OnFailedToConnect)) f(e);
        OnError(e);
    };
    n.reconnecting = [this] { OnReconnecting(); };
    n.reconnected = [this] { OnReconnected(); };
    n.stateChanged = [this](ConnectionState o, ConnectionState s) { OnStateChanged(o, s); };
    signalR->SetNotifications(std::move(n));
    // Handlers and notifications are in place before the connection can be opened, so no early
    // message is missed.
    RegisterHandlers();
    if (auto* s = Timers())
        networkWatch_ = s->Invoke(
            {}, "NetworkWatch", 0.0f, [this] { WatchNetwork(); }, -1.0f, true);
}

void SignalRConnection::RegisterHandlers() {
    using NC = NetworkConstent;
    // Shared first step of the handlers below. T cannot be deduced from a string, so each handler
    // names its record type in the call. A message that fails to decode is logged by method name
    // and dropped, and the connection goes on.
    auto decoded = [this]<class T>(const char* method, const std::string& argument) -> std::optional<T> {
        auto record = DecodePayload<T>(cipher_, argument);
        if (!record) spdlog::warn("{}::{}::dropped a message that does not decrypt or parse", kLog, method);
        return record;
    };
    // This handler and the broadcast one publish to event subscribers; the others call a virtual
    // hook that the derived class overrides.
    signalR->On(std::string(NC::EventResponse), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<BaseDataModel>("EventResponse", a))
            Guarded("EventResponse", [&] { EventResponse.Invoke(*m); });
    });
    signalR->On(std::string(NC::OnPublicBroadcast), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<BroadcastDataModel>("OnPublicBroadcast", a))
            Guarded("OnPublicBroadcast", [&] { BrodcastResponse.Invoke(*m); });
    });
    signalR->On(std::string(NC::OnConnectUser), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<LobbyInfo>("OnConnectUser", a))
            Guarded("OnConnectUser", [&] { OnUserConnected(*m); });
    });
    signalR->On(std::string(NC::OnConnectUserFailed), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<LobbyInfo>("OnConnectUserFailed", a))
            Guarded("OnConnectUserFailed", [&] { OnConnectUserFailed(*m); });
    });
    signalR->On(std::string(NC::OnRoomJoined), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<RoomInfo>("OnRoomJoined", a))
            Guarded("OnRoomJoined", [&] { OnRoomJoined(*m); });
    });
    signalR->On(std::string(NC::OnRoomJoinFailed), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<RoomInfo>("OnRoomJoinFailed", a))
            Guarded("OnRoomJoinFailed", [&] { OnRoomJoinFailed(*m); });
    });
    signalR->On(std::string(NC::OnLeaveRoom), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<RoomInfo>("OnLeaveRoom", a))
            Guarded("OnLeaveRoom", [&] { OnLeaveRoom(*m); });
    });
    signalR->On(std::string(NC::OnSwitchRoom), [this, decoded](const std::string& a) {
        if (auto m = decoded.template operator()<RoomInfo>("OnSwitchRoom", a))
            Guarded("OnSwitchRoom", [&] { OnSwitchRoom(*m); });
    });
}

// ---- operations ----

void SignalRConnection::IsAlive(std::function<void()> OnConnected, std::function<void(std::string)> OnFailedToConnect) {
    // There is a single pair of waiting callbacks, so a new call replaces a pair that is still
    // waiting. Depending on the state, the new pair is used at once, passed to Connect or left
    // here.
    _OnConnected = std::move(OnConnected);
    _OnFailedToConnect = std::move(OnFailedToConnect);
    switch (GetConnectionState()) {
        case ConnectionState::Connected:
            if (auto f = Take(_OnConnected)) f();
            _OnFailedToConnect = nullptr;
            break;
        case ConnectionState::Closed:
        case ConnectionState::Initial:
            // The pair is taken out of the fields because Connect stores its arguments in those
            // same fields.
            Connect(Take(_OnConnected), Take(_OnFailedToConnect));
            break;
        default:
            // A connection that is neither open nor closed is nudged instead of opened again. The
            // pair stays stored until OnConnected or the openFailed notification uses it.
            signalR->Reconnect();
            break;
    }
}

void SignalRConnection::Connect(std::function<void()> OnConnected, std::function<void(std::string)> OnFailedToConnect) {
    _OnConnected = std::move(OnConnected);
    _OnFailedToConnect = std::move(OnFailedToConnect);
    // Without an endpoint the hub is not touched; the caller gets the address error before this
    // method returns.
    if (endpoint_.empty()) {
        _OnConnected = nullptr;
        if (auto f = Take(_OnFailedToConnect)) f(std::string(NetworkConstent::ERROR_SERVER_ADDRESS_NOT_FOUND));
        return;
    }
    const auto state = GetConnectionState();
    if (state == ConnectionState::Connected) {
        // Cleared before the success callback runs, so a new pair stored by that callback is not
        // wiped afterwards.
        _OnFailedToConnect = nullptr;
        if (auto f = Take(_OnConnected)) f();
        return;
    }
    // A connection on its way: the callbacks wait for its outcome instead of a second open.
    if (state != ConnectionState::Closed && state != ConnectionState::Initial) return;
    signalR->Open();
}

void SignalRConnection::Disconnect(std::function<void()> OnDisconnected) {
    _OnDisconnected = std::move(OnDisconnected);
    auto state = GetConnectionState();
    // An already closed hub has nothing to close, so the callback runs here. Otherwise it waits
    // for OnClosed.
    if (state == ConnectionState::Closed || state == ConnectionState::Initial) {
        if (auto f = Take(_OnDisconnected)) f();
        return;
    }
    signalR->Close();
}

ConnectionState SignalRConnection::GetConnectionState() const {
    return signalR->State();
}

void SignalRConnection::SetIsOfflineMode(bool offline) {
    // Set first, because closing below triggers OnClosed and OnStateChanged: both check this flag,
    // and so show no toast and start no reconnect timer.
    _IsOfflineMode = offline;
    if (offline) {
        StopCloseReconnect();
        StopNetworkToast();
        Disconnect([] {});
    }
}

// ---- notifications ----

void SignalRConnection::OnConnected() {
    isDisconnected = false;
    wasConnected_ = true;
    // The attempt succeeded, so its failure callback is dropped before the success callback can
    // store another.
    _OnFailedToConnect = nullptr;
    if (auto f = Take(_OnConnected)) f();
    // An open made by the reconnect timer is reported by the hub as a plain connection. The flag
    // turns it into a reconnection, so that ReconnectedToServer listeners hear of it too.
    if (reconnectingByTimer_) {
        reconnectingByTimer_ = false;
        OnReconnected();
    }
}

void SignalRConnection::OnClosed() {
    // Once per loss of an open connection; a failed first open is reported to its caller instead.
    if (wasConnected_ && !isDisconnected && !_IsOfflineMode && Ui()) Ui()->ShowToast("Disconnected from server!");
    // Set after the toast check above, so the first close shows the toast and failed retries that
    // close again stay quiet until OnConnected resets the flag.
    if (wasConnected_) isDisconnected = true;
    if (auto f = Take(_OnDisconnected)) f();
}

void SignalRConnection::OnError(const std::string& error) {
    spdlog::warn("{}::OnError::{}", kLog, error);
    // Unlike the connect callbacks, this one stays in place and hears later errors as well.
    if (_OnErrorOccured) _OnErrorOccured(error);
}

void SignalRConnection::OnReconnecting() {
    // The manager decides what a resuming connection shows.
}

void SignalRConnection::OnReconnected() {
    isDisconnected = false;
    Guarded("ReconnectedToServer", [] { ReconnectedToServer.Invoke(); });
}

void SignalRConnection::OnStateChanged(ConnectionState oldState, ConnectionState newState) {
    if (_IsOfflineMode) return;
    spdlog::info("{}::state {} -> {}", kLog, app::EnumToString(oldState), app::EnumToString(newState));
    Guarded("ConnectionStateChanged", [&] { ConnectionStateChanged.Invoke(*this, oldState, newState); });
    // A change to any other state ends the retries. If an attempt moves on from Closed and then
    // falls back to it, the timer starts afresh with the short first delay.
    if (newState == ConnectionState::Closed)
        StartCloseReconnect();
    else
        StopCloseReconnect();
}

// Drops the waiting pair without calling it. A pending _OnDisconnected is left alone.
void SignalRConnection::ClearBuffer() {
    _OnConnected = nullptr;
    _OnFailedToConnect = nullptr;
}

// The plain form: it sends at once, without ensuring the connection or filling in room ids.
// ServerManager overrides it to do both.
void SignalRConnection::RaiseEvent(const std::string& method, const RawJson& data, int actionCode,
                                   RequestType requestType) {
    BaseDataModel envelope;
    envelope.Type = requestType;
    envelope.Method = method;
    envelope.Data = data;
    envelope.ActionCode = actionCode;
    SendPayload(std::string(NetworkConstent::OnRequestEvent), envelope);
}

// The user hooks may be left unhandled without notice, while the room hooks below log an error
// when a derived class does not override them.
void SignalRConnection::OnUserConnected(const LobbyInfo&) {}
void SignalRConnection::OnConnectUserFailed(const LobbyInfo&) {}
void SignalRConnection::OnRoomJoined(const RoomInfo&) {
    spdlog::error("{}::OnRoomJoined is not handled", kLog);
}
void SignalRConnection::OnRoomJoinFailed(const RoomInfo&) {
    spdlog::error("{}::OnRoomJoinFailed is not handled", kLog);
}
void SignalRConnection::OnSwitchRoom(const RoomInfo&) {
    spdlog::error("{}::OnSwitchRoom is not handled", kLog);
}
void SignalRConnection::OnLeaveRoom(const RoomInfo&) {
    spdlog::error("{}::OnLeaveRoom is not handled", kLog);
}

// ---- sending ----

template <class T>
void SignalRConnection::SendPayload(const std::string& method, const T& record) {
    SendText(method, app::ToJson(record));
}
// The template body is visible only in this source file, so each record type sent from elsewhere
// needs a line here; without it the program does not link.
template void SignalRConnection::SendPayload(const std::string&, const BaseDataModel&);
template void SignalRConnection::SendPayload(const std::string&, const BroadcastDataModel&);
template void SignalRConnection::SendPayload(const std::string&, const Actor&);
template void SignalRConnection::SendPayload(const std::string&, const StringMap&);

void SignalRConnection::SendText(const std::string& method, const std::string& json) {
    // SendPayload ends here, so its records are encrypted in one place. The method name is passed
    // as it is; only the JSON goes through the cipher.
    signalR->Send(method, cipher_.Encrypt(json));
}

// ---- timers ----

void SignalRConnection::StartCloseReconnect() {
    auto* s = Timers();
    if (!s) return;
    // Cancels an earlier timer first, so repeated closes leave one retry loop running, not
    // several.
    s->Cancel(closeReconnectTimer_);
    closeReconnectTimer_ = s->Invoke(
        {}, "CloseReconnect", kCloseReconnectFirst, [this] { CloseReconnectRun(); }, kCloseReconnectEvery, true);
}

void SignalRConnection::StopCloseReconnect() {
    if (auto* s = Timers(); s && closeReconnectTimer_) s->Cancel(closeReconnectTimer_);
    // Zero stands for no timer, which makes a second stop harmless.
    closeReconnectTimer_ = 0;
}

void SignalRConnection::CloseReconnectRun() {
    // The timer keeps running while the network is away and only skips its turn, so retries resume
    // by themselves once WatchNetwork has seen the network return.
    if (isDisconnectToInternet_ || _IsOfflineMode) return;
    // Callbacks still waiting are dropped here, so a send parked in IsAlive is not replayed by a
    // reconnect from this timer.
    ClearBuffer();
    // Set before Open, since OnConnected reads it to decide whether to announce a reconnection.
    reconnectingByTimer_ = true;
    auto state = GetConnectionState();
    // A half-open connection is closed first, so that Open starts from a closed hub.
    if (state != ConnectionState::Closed && state != ConnectionState::Initial) signalR->Close();
    if (!endpoint_.empty()) signalR->Open();
}

void SignalRConnection::WatchNetwork() {
    if (_IsOfflineMode || !services_.isReachable) return;
    const bool reachable = services_.isReachable();
    // Acts on changes only: isDisconnectToInternet_ holds the last reported state, so polling an
    // unchanged network does nothing.
    if (!reachable && !isDisconnectToInternet_) {
        isDisconnectToInternet_ = true;
        if (auto* s = Timers()) {
            s->Cancel(networkToastTimer_);
            // Disconnect is announced by a timer, not at once: at 0.5 after the loss is noticed,
            // then 5.5, 10.5 and so on. If the network returns before the first tick, listeners
            // get no Disconnect.
            networkToastTimer_ = s->Invoke(
                {}, "NetworkToast", kNetworkToastFirst,
                [] { Guarded("InternetStateChange", [] { InternetStateChange.Invoke(InternetState::Disconnect); }); },
                kNetworkToastEvery, true);
        }
    } else if (reachable && isDisconnectToInternet_) {
        isDisconnectToInternet_ = false;
        // The repeating announcement is stopped before Connect goes out, so no stale Disconnect
        // follows it.
        StopNetworkToast();
        Guarded("InternetStateChange", [] { InternetStateChange.Invoke(InternetState::Connect); });
    }
}

void SignalRConnection::StopNetworkToast() {
    if (auto* s = Timers(); s && networkToastTimer_) s->Cancel(networkToastTimer_);
    networkToastTimer_ = 0;
}

}  // namespace pellino::net
