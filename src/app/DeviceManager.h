#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ApplicationManager.h"
#include "app/SingleInstance.h"
#include "app/models/Serialization.h"

namespace pellino::app {

// Finds the device's public network address once at start, for the room connection's user
// announcement: a GET to the address-echo service, which answers with the caller's address as
// plain text.
class DeviceManager : public SingleInstance<DeviceManager> {
public:
    struct Services {
        std::function<bool()> isReachable;
        HttpGetter httpGet;
        // The network-identity fallback (the connection's own address), when there is one.
        std::function<std::optional<std::string>()> connectionAddress;
    };

    DeviceManager(std::string addressEchoUrl, Services services);

    // Runs the lookup once; later calls do nothing.
    void Start();
    // Null until found (and when not found).
    const NullableString& IpAddress() const { return ipAddress_; }
    // A textual IPv4 or IPv6 address (surrounding blanks allowed), in its normalised form;
    // nothing for other text, including an address followed by a NUL and more text.
    static std::optional<std::string> ParseAddress(std::string_view text);

private:
    void UseFallback();

    std::string url_;
    Services services_;
    NullableString ipAddress_;
    bool started_ = false;
};

}  // namespace pellino::app
