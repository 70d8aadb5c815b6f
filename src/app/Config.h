#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/SingleInstance.h"

namespace pellino::app {

// Settings fixed per installation: one TOML file plus PELLINO_* environment overrides.
//
//   room_server    = "http://127.0.0.1:5080"   # PELLINO_ROOM_SERVER
//   allow_plain_http = false                   # PELLINO_ALLOW_PLAIN_HTTP (1/0, true/false)
//   payload_key    = "<32 characters>"         # PELLINO_PAYLOAD_KEY
//   control_panel  = "https://..."             # PELLINO_CONTROL_PANEL
//   advert_unit    = "..."                     # PELLINO_ADVERT_UNIT
//   address_echo   = "https://..."             # PELLINO_ADDRESS_ECHO
//   release_public_key = "<Base64 or PEM>"     # PELLINO_RELEASE_PUBLIC_KEY: Ed25519 key that signs updates
//   update_installer = ["/usr/bin/...", ...]   # program (absolute path) and arguments; the package path is added last
//   device_trusted = true                      # PELLINO_DEVICE_TRUSTED: the device-integrity
//                                              # checker's verdict (false refuses online play)
//   download_page  = "https://.../download/"   # PELLINO_DOWNLOAD_PAGE: where an outdated packaged copy is sent
//   facebook_auth_url, facebook_token_url, facebook_graph_url, facebook_client_id
//   google_auth_url, google_token_url, google_userinfo_url, google_revoke_url, google_client_id
//                                              # PELLINO_FACEBOOK_AUTH_URL, ... (the key in upper case)
//   The sign-in addresses default to the room server's test sign-in pages.
//
// There is no built-in payload key: code that needs it asks PayloadKey() and gets an error
// when none (or one of the wrong length) is configured.
class Config : public SingleInstance<Config> {
public:
    struct Values {
        std::string RoomServer;
        bool AllowPlainHttp = false;
        std::optional<std::string> PayloadKey;
        std::string PayloadKeySource;  // where the key came from ("payload_key in <file>", "PELLINO_PAYLOAD_KEY")
        std::string ControlPanel;
        std::string AdvertUnit;
        std::string AddressEcho;
        // The release public key that update packages must be signed with; no update is installed without it.
        std::string ReleasePublicKey;
        // The installer step for a checked update package; empty = the desktop's package installer.
        std::vector<std::string> UpdateInstaller;
        bool DeviceTrusted = true;
        // The page an outdated copy from a distribution package is sent to; empty: the control
        // panel's "/download/" page.
        std::string DownloadPage;
        // Desktop social sign-in (empty: the room server's test sign-in pages).
        std::string FacebookAuthUrl, FacebookTokenUrl, FacebookGraphUrl, FacebookClientId;
        std::string GoogleAuthUrl, GoogleTokenUrl, GoogleUserInfoUrl, GoogleRevokeUrl, GoogleClientId;
    };
    // A value or the error text.
    template <class T>
    struct Result {
        std::optional<T> value;
        std::string error;
        std::vector<std::string> warnings;  // values that were rejected alone (the rest applies)
        explicit operator bool() const { return value.has_value(); }
    };
    using EnvGetter = std::function<std::optional<std::string>(const char* name)>;

    static constexpr std::size_t PayloadKeyLength = 32;

    // Reads the file and then the environment. A missing file is no error (defaults apply) unless
    // `mustExist`, for a file that was asked for by name. An unreadable or malformed file is an error
    // naming the file (and the key); an environment value of the wrong form is rejected alone, with a
    // warning, and the file's value for it stays.
    static Result<Values> Load(const std::optional<std::string>& filePath, const EnvGetter& env = ProcessEnv,
                               bool mustExist = false);
    // `source` names the text in messages (the file's path).
    static Result<Values> Parse(std::string_view toml, const EnvGetter& env = ProcessEnv,
                                const std::string& source = "the configuration");
    static std::optional<std::string> ProcessEnv(const char* name);
    // $PELLINO_CONFIG, else $XDG_CONFIG_HOME/pellino/pellino.toml, else ~/.config/pellino/pellino.toml.
    static std::optional<std::string> DefaultPath(const EnvGetter& env = ProcessEnv);

    explicit Config(Values values) : values_(std::move(values)) {}

    const Values& Get() const { return values_; }
    // The 32-character payload key, or the configuration error.
    Result<std::string> PayloadKey() const;
    // A configured payload key of the wrong length, as a message naming where it was set; checked at
    // start so that a wrong key is found before the first connection.
    std::optional<std::string> PayloadKeyProblem() const;
    // The download page: download_page, else the control-panel address + "/download/" (empty
    // without either).
    std::string DownloadPageUrl() const;
    // Whether an address may be used: https/wss always, http/ws only with the plain-HTTP switch.
    bool IsAllowedAddress(std::string_view url) const;

private:
    Values values_;
};

}  // namespace pellino::app
