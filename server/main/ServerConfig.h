#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "games/TableManager.h"
#include "rpc/ServerSettings.h"
#include "store/Store.h"

namespace pellino::server {

// The maintenance window, versions and scale ratio the start-up check reports. The notice is
// reported while it is in force: from StartDate (when set) until EndDate (when set), and only
// when Enabled or at least one of the two times is set. A blocking notice ("IsForefull") holds
// every copy whose version is not newer than the current one (android_latest).
struct MaintenanceSettings {
    bool Enabled = false;   // the notice is in force (within the window, when one is set)
    bool Blocking = true;   // "IsForefull"
    std::string Message = "The game is under maintenance. Please come back later.";
    double AndroidVersion = 0;
    double IosVersion = 0;
    std::string StartDate;  // UTC date-time "YYYY-MM-DDTHH:MM[:SS][Z]"; empty: open
    std::string EndDate;
    std::string AndroidLink, IosLink;
    std::string AndroidLatest = "0.1.0", IosLatest = "0.1.0";
    bool ForceUpdate = false;
    double ScaleRatio = 1.0;

    // Whether the notice is reported at `now` (seconds since the epoch).
    bool ActiveAt(std::int64_t now) const;
};

// Seconds since the epoch of a UTC date-time "YYYY-MM-DDTHH:MM[:SS][Z]" (a space may stand for
// the "T"); nothing for any other text or an impossible date.
std::optional<std::int64_t> ParseUtcDateTime(std::string_view text);

// The client update package the server hands out under /download/ ([update] in the file).
struct UpdatePackageSettings {
    std::string Package;    // path of the package file; empty: nothing is served
    std::string Signature;  // path of its detached signature; empty: Package + ".sig"
    std::string SignaturePath() const { return Signature.empty() && !Package.empty() ? Package + ".sig" : Signature; }
};

// The development stand-ins for the social sign-in providers ([test_sign_in]).
struct TestSignInSettings {
    std::optional<bool> Enabled;  // unset: on exactly when the server listens on loopback only
    std::string ClientId = "pellino-desktop";  // the one client the pages issue codes for
    int CodeTtl = 120;     // seconds an authorisation code may wait for its exchange
    int TokenTtl = 3600;   // seconds an access token stays valid
};

// Everything pellino-server reads at start: a TOML file, then PELLINO_SERVER_* environment
// variables (PELLINO_SERVER_LISTEN, _DATA_DIR, _ADMIN_PASSWORD, _PUBLIC_URL, _TLS_CERT,
// _TLS_KEY, _ALLOW_INSECURE_PUBLIC, _PIN_ITERATIONS, _LOG_LEVEL, _UPDATE_PACKAGE, _UPDATE_SIGNATURE),
// then the command line.
// The payload key comes from "payload_key" or PELLINO_PAYLOAD_KEY; there is no built-in one.
struct ServerConfig {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 0;
    std::string DataDir;
    std::string PayloadKey;
    std::string AdminPassword;  // empty: the admin page is off
    std::string TlsCert, TlsKey;
    bool AllowInsecurePublic = false;
    std::string PublicUrl;  // empty: made from the listening address
    std::string LogLevel = "info";
    ServerSettings Settings;
    MaintenanceSettings Maintenance;
    UpdatePackageSettings Update;
    nlohmann::ordered_json Contact;  // the contact record without BaseUrl and GameRuleUrl
    std::map<std::string, std::vector<std::int64_t>> Bets;
    std::vector<Gift> Gifts;
    std::vector<Plan> Plans;
    Notice CurrentNotice;
    std::vector<Prize> Prizes;
    TestSignInSettings TestSignIn;
    games::TableDefaults Tables;  // [tables]

    using Env = std::function<std::optional<std::string>(const std::string&)>;
    // Nothing, with the reason, when the file cannot be read or a value is wrong.
    static std::optional<ServerConfig> Load(const std::optional<std::string>& file, const Env& env, std::string& error);
    // Applies "--listen HOST:PORT"; false for a malformed value.
    bool SetListen(const std::string& value);
    // Why the server must not start with this configuration (empty when it may).
    std::string Refusal() const;
    bool IsLoopback() const;
    bool TestSignInEnabled() const { return TestSignIn.Enabled.value_or(IsLoopback()); }
};

}  // namespace pellino::server
