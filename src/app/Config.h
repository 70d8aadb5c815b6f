#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
//
// There is no built-in payload key: code that needs it asks PayloadKey() and gets an error
// when none (or one of the wrong length) is configured.
class Config : public SingleInstance<Config> {
public:
    struct Values {
        std::string RoomServer;
        bool AllowPlainHttp = false;
        std::optional<std::string> PayloadKey;
        std::string ControlPanel;
        std::string AdvertUnit;
        std::string AddressEcho;
    };
    // A value or the error text.
    template <class T>
    struct Result {
        std::optional<T> value;
        std::string error;
        explicit operator bool() const { return value.has_value(); }
    };
    using EnvGetter = std::function<std::optional<std::string>(const char* name)>;

    static constexpr std::size_t PayloadKeyLength = 32;

    // Reads the file (a missing file is no error: defaults apply) and then the environment.
    // An unreadable or malformed file, or an environment value of the wrong form, is an error.
    static Result<Values> Load(const std::optional<std::string>& filePath, const EnvGetter& env = ProcessEnv);
    static Result<Values> Parse(std::string_view toml, const EnvGetter& env = ProcessEnv);
    static std::optional<std::string> ProcessEnv(const char* name);
    // $PELLINO_CONFIG, else $XDG_CONFIG_HOME/pellino/pellino.toml, else ~/.config/pellino/pellino.toml.
    static std::optional<std::string> DefaultPath(const EnvGetter& env = ProcessEnv);

    explicit Config(Values values) : values_(std::move(values)) {}

    const Values& Get() const { return values_; }
    // The 32-character payload key, or the configuration error.
    Result<std::string> PayloadKey() const;
    // Whether an address may be used: https/wss always, http/ws only with the plain-HTTP switch.
    bool IsAllowedAddress(std::string_view url) const;

private:
    Values values_;
};

}  // namespace pellino::app
