#pragma once

#include <memory>
#include <string>

#include "net/wire/PayloadCipher.h"
#include "rpc/EventHub.h"

namespace pellino::server {

class HubServer;

// Connects the EventHub to the SignalR server: registers the client methods of hub "Event",
// decrypts each argument with the payload cipher (a message that does not decrypt is logged
// and dropped) and encrypts every message to the clients.
class HubBinding : public Outbound {
public:
    HubBinding(HubServer& server, net::PayloadCipher cipher);
    // Registers the methods and lifecycle handlers; the hub must outlive the server's use of it.
    void Attach(EventHub& hub);
    void Send(const std::string& connection, const std::string& method, const std::string& json) override;

private:
    HubServer& server_;
    net::PayloadCipher cipher_;
};

}  // namespace pellino::server
