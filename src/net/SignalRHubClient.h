#pragma once

#include <memory>
#include <string>

#include "net/HubClient.h"

namespace pellino::platform::http {
class NetworkService;
}
namespace pellino::platform::signalr {
class HubConnection;
}

namespace pellino::net {

// The room connection's hub client on the classic SignalR client of the platform: one hub
// ("Event"), string arguments, and the client's states mapped to the room layer's.
class SignalRHubClient : public IHubClient {
public:
    SignalRHubClient(platform::http::NetworkService& network, std::string endpoint);
    ~SignalRHubClient() override;

    void SetNotifications(Notifications notifications) override;
    void On(const std::string& method, Handler handler) override;
    void Open() override;
    void Close() override;
    void Reconnect() override;
    ConnectionState State() const override;
    void Send(const std::string& method, const std::string& argument) override;

private:
    std::unique_ptr<platform::signalr::HubConnection> hub_;
    std::shared_ptr<Notifications> notifications_;
    bool everStarted_ = false;
};

}  // namespace pellino::net
