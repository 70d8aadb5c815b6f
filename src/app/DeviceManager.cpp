#include "app/DeviceManager.h"

#include <arpa/inet.h>
#include <spdlog/spdlog.h>

#include "app/Extensions.h"

namespace pellino::app {

DeviceManager::DeviceManager(std::string addressEchoUrl, Services services)
    : url_(std::move(addressEchoUrl)), services_(std::move(services)) {}

std::optional<std::string> DeviceManager::ParseAddress(std::string_view text) {
    std::string t = Extensions::Trim(text);
    // inet_pton reads up to the first NUL, so "203.0.113.7\0<anything>" would pass as an address.
    if (t.empty() || t.size() > 45 || t.find('\0') != std::string::npos) return std::nullopt;
    unsigned char buf[16];
    char normal[INET6_ADDRSTRLEN];
    // The normalised form ("2001:db8::1" for "2001:DB8:0::1") is what is sent on.
    if (inet_pton(AF_INET, t.c_str(), buf) == 1 && inet_ntop(AF_INET, buf, normal, sizeof normal)) return normal;
    if (inet_pton(AF_INET6, t.c_str(), buf) == 1 && inet_ntop(AF_INET6, buf, normal, sizeof normal)) return normal;
    return std::nullopt;
}

void DeviceManager::UseFallback() {
    if (!services_.connectionAddress) return;
    if (auto a = services_.connectionAddress(); a && !a->empty()) ipAddress_ = *a;
}

void DeviceManager::Start() {
    if (started_) return;
    started_ = true;
    if (services_.isReachable && !services_.isReachable()) return;
    if (url_.empty() || !services_.httpGet) {
        UseFallback();
        return;
    }
    services_.httpGet(url_, [this](HttpResult result) {
        if (result.ok) {
            // A captive portal or proxy page answers 200 with HTML: only an address counts.
            std::string body(result.body.begin(), result.body.end());
            if (auto address = ParseAddress(body)) {
                ipAddress_ = *address;
                return;
            }
            spdlog::warn("DeviceManager::address-echo reply is no address");
        } else {
            spdlog::warn("DeviceManager::address lookup failed: {}", result.error);
        }
        UseFallback();
    });
}

}  // namespace pellino::app
