#pragma once
// The classic SignalR framing: one JSON object per WebSocket text frame.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellino::platform::signalr {

// A server-to-client hub call ({"H","M","A"} inside M).
struct HubInvocation {
    std::string hub;
    std::string method;
    nlohmann::json args = nlohmann::json::array();
};

// A hub result ({"I","R"} / {"I","E","H","D"}), top level or inside M.
struct HubResult {
    std::string id;
    nlohmann::json result;  // null when R is absent
    std::optional<std::string> error;
    bool hubError = false;
    nlohmann::json errorData;
};

// What one server frame says.
struct ServerFrame {
    bool keepAlive = false;  // {}
    std::optional<HubResult> result;  // top-level result
    std::optional<std::string> cursor;       // C, only when M is present
    std::optional<std::string> groupsToken;  // G
    bool init = false;         // S:1
    bool shuttingDown = false; // T:1
    bool disconnect = false;   // legacy D:1
    std::optional<std::string> error;  // E of a persistent response
    std::vector<HubInvocation> invocations;
    std::vector<HubResult> results;  // results inside M
};

class HubProtocol {
public:
    // Nothing (with the reason) for text that is not a JSON object of the framing.
    static std::optional<ServerFrame> ParseServerFrame(std::string_view text, std::string* error = nullptr);
    // {"H":hub,"M":method,"A":args,"I":id}
    static std::string InvocationText(std::string_view hub, std::string_view method, const nlohmann::json& args,
                                      std::string_view id);
    // [{"name":"hub"},...] as sent in connectionData.
    static std::string ConnectionData(const std::vector<std::string>& hubs);
    // Case-insensitive key for hub and method names.
    static std::string Key(std::string_view hub, std::string_view method);
};

}  // namespace pellino::platform::signalr
