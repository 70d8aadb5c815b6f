/*
 * Adapts the platform's SignalR connection to the room layer's hub client interface. Incoming
 * calls pass through On to a handler as one string, and outgoing ones leave through Send as a
 * one-element argument array. Connection changes are translated by Map and then handed to the
 * callbacks in notifications_. The callbacks given to the hub for state changes, errors, opening
 * and sending hold that block only weakly, so one arriving after this object is gone finds nothing
 * to call.
 */
#include "net/SignalRHubClient.h"

#include <spdlog/spdlog.h>

#include "net/wire/NetworkConstent.h"
#include "platform/signalr/HubConnection.h"

namespace pellino::net {

namespace {
namespace sr = platform::signalr;
constexpr const char* kLog = "SignalRHubClient";
const std::string kHub(NetworkConstent::HubName);

// The platform's Disconnected covers two cases here: Initial before the first Open, Closed
// afterwards. The state callback passes true, so a change out of Disconnected reads as coming from
// Closed there, even on the first Open.
ConnectionState Map(sr::ConnectionState s, bool everStarted) {
    switch (s) {
        case sr::ConnectionState::Connecting:
            return ConnectionState::Connecting;
        case sr::ConnectionState::Connected:
            return ConnectionState::Connected;
        case sr::ConnectionState::Reconnecting:
            return ConnectionState::Reconnecting;
        case sr::ConnectionState::Disconnected:
            break;
    }
    return everStarted ? ConnectionState::Closed : ConnectionState::Initial;
}
}  // namespace

SignalRHubClient::SignalRHubClient(platform::http::NetworkService& network, std::string endpoint)
    : notifications_(std::make_shared<Notifications>()) {
    sr::HubConnectionOptions options;
    options.url = std::move(endpoint);
    options.hubs = {kHub};
    hub_ = std::make_unique<sr::HubConnection>(network, std::move(options));
    std::weak_ptr<Notifications> weak = notifications_;
    // The general stateChanged runs first, then at most one specific callback. The old state
    // decides which: Connecting to Connected is connected, Reconnecting to Connected is
    // reconnected.
    hub_->SetStateChanged([weak](sr::ConnectionState o, sr::ConnectionState s) {
        auto n = weak.lock();
        if (!n) return;
        const auto oldState = Map(o, true), newState = Map(s, true);
        if (n->stateChanged) n->stateChanged(oldState, newState);
        if (s == sr::ConnectionState::Connected && o == sr::ConnectionState::Connecting) {
            if (n->connected) n->connected();
        } else if (s == sr::ConnectionState::Connected && o == sr::ConnectionState::Reconnecting) {
            if (n->reconnected) n->reconnected();
        } else if (s == sr::ConnectionState::Reconnecting) {
            if (n->reconnecting) n->reconnecting();
        } else if (s == sr::ConnectionState::Disconnected) {
            if (n->closed) n->closed();
        }
    });
    hub_->SetError([weak](const std::string& e) {
        if (auto n = weak.lock(); n && n->error) n->error(e);
    });
}

SignalRHubClient::~SignalRHubClient() {
    // Members are destroyed in reverse order, so notifications_ goes before hub_. Clearing both
    // callbacks first keeps the hub's own teardown from reporting through them.
    hub_->SetStateChanged({});
    hub_->SetError({});
}

void SignalRHubClient::SetNotifications(Notifications notifications) {
    *notifications_ = std::move(notifications);
}

void SignalRHubClient::On(const std::string& method, Handler handler) {
    // Only the first argument is passed on; further ones are ignored.
    hub_->On(kHub, method, [method, handler = std::move(handler)](const nlohmann::json& args) {
        if (!args.is_array() || args.empty() || !args[0].is_string()) {
            spdlog::warn("{}::{}::dropped a call without a text argument", kLog, method);
            return;
        }
        handler(args[0].get<std::string>());
    });
}

void SignalRHubClient::Open() {
    // Set before Start, so that State reports Closed rather than Initial if this attempt ends in
    // Disconnected.
    everStarted_ = true;
    std::weak_ptr<Notifications> weak = notifications_;
    hub_->Start([weak](std::optional<std::string> error) {
        // No error means success, which is announced by the state change to Connected and not from
        // here.
        if (!error) return;
        if (auto n = weak.lock(); n && n->openFailed) n->openFailed(*error);
    });
}

void SignalRHubClient::Close() {
    hub_->Stop();
}

void SignalRHubClient::Reconnect() {
    hub_->Reconnect();
}

ConnectionState SignalRHubClient::State() const {
    return Map(hub_->State(), everStarted_);
}

void SignalRHubClient::Send(const std::string& method, const std::string& argument) {
    std::weak_ptr<Notifications> weak = notifications_;
    // The returned result is not passed on. A failed call goes to the same error callback as a
    // connection error, so the receiver cannot tell the two apart by the callback alone.
    hub_->Invoke(kHub, method, nlohmann::json::array({argument}), [weak, method](sr::InvokeResult r) {
        if (r.ok) return;
        spdlog::warn("{}::{} failed: {}", kLog, method, r.error);
        if (auto n = weak.lock(); n && n->error) n->error(r.error);
    });
}

}  // namespace pellino::net
