/*
 * Carries hub calls between the SignalR server and the EventHub. An incoming call is checked for a
 * text argument, decrypted, announced to the hub as a connection and then handed to the matching
 * handler, while messages to clients leave separately through Send. Attach has to run before
 * client calls can reach the hub.
 */
#include "rpc/HubBinding.h"

#include <spdlog/spdlog.h>

#include "hub/HubServer.h"

namespace pellino::server {

HubBinding::HubBinding(HubServer& server, net::PayloadCipher cipher) : server_(server), cipher_(std::move(cipher)) {}

void HubBinding::Send(const std::string& connection, const std::string& method, const std::string& json) {
    // The client method gets one argument, the encrypted text, so it is wrapped in an array of one
    // element.
    server_.Send(connection, "Event", method, nlohmann::json::array({cipher_.Encrypt(json)}));
}

void HubBinding::Attach(EventHub& hub) {
    using Handler = void (EventHub::*)(const std::string&, const std::string&);
    const std::pair<const char*, Handler> methods[] = {
        {"OnRequestEvent", &EventHub::OnRequestEvent}, {"PublicBroadcast", &EventHub::PublicBroadcast},
        {"ConnectUser", &EventHub::ConnectUser},       {"JoinRoom", &EventHub::JoinRoom},
        {"ReJoinRoom", &EventHub::ReJoinRoom},         {"LeaveRoom", &EventHub::LeaveRoom},
    };
    for (const auto& [name, fn] : methods) {
        std::string method = name;
        // The lambda copies fn and method because both end with their loop pass, but it only
        // refers to the hub and this object, so both must outlive the registration.
        server_.AddMethod("Event", method, 1, [this, &hub, fn, method](HubCallContext& call, const nlohmann::json& args) -> nlohmann::json {
            // The type test comes first because get would throw on an argument that is not a
            // string.
            if (!args.is_array() || args.empty() || !args[0].is_string()) {
                spdlog::warn("hub: {} without a text argument from {}; dropped", method, call.connection.connectionId);
                return nullptr;
            }
            auto text = cipher_.Decrypt(args[0].get<std::string>());
            if (!text) {
                spdlog::warn("hub: {} from {} does not decrypt; dropped", method, call.connection.connectionId);
                return nullptr;
            }
            // Connections are known from their start; a call can still come first after a reconnect.
            hub.Connected(call.connection.connectionId, call.connection.session, call.connection.remoteAddress);
            try {
                (hub.*fn)(call.connection.connectionId, *text);
            } catch (const std::exception& e) {
                // A failing database or a message the handlers did not foresee: this message only.
                spdlog::error("hub: {} from {} failed: {}", method, call.connection.connectionId, e.what());
            }
            return nullptr;
        });
    }
    server_.SetOnConnected([&hub](const HubConnectionInfo& c) { hub.Connected(c.connectionId, c.session, c.remoteAddress); });
    server_.SetOnReconnected([&hub](const HubConnectionInfo& c) { hub.Connected(c.connectionId, c.session, c.remoteAddress); });
    server_.SetOnDisconnected([&hub](const HubConnectionInfo& c, bool) { hub.Disconnected(c.connectionId); });
}

}  // namespace pellino::server
