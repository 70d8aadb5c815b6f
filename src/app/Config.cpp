#include "app/Config.h"

#include <toml++/toml.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Extensions.h"

namespace pellino::app {
namespace {

std::optional<bool> ParseBool(std::string_view text) {
    std::string t = Extensions::Trim(text);
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
    if (t == "0" || t == "false" || t == "no" || t == "off") return false;
    return std::nullopt;
}

Config::Result<Config::Values> Apply(const toml::table& table, const Config::EnvGetter& env) {
    Config::Values v;
    auto str = [&](const char* key, std::string& out) -> std::string {
        if (auto node = table.get(key)) {
            if (auto s = node->value<std::string>()) out = *s;
            else return std::string("config: ") + key + " must be a string";
        }
        return {};
    };
    std::string err;
    for (auto [key, out] : {std::pair{"room_server", &v.RoomServer}, std::pair{"control_panel", &v.ControlPanel},
                            std::pair{"advert_unit", &v.AdvertUnit}, std::pair{"address_echo", &v.AddressEcho}})
        if (err = str(key, *out); !err.empty()) return {std::nullopt, err};
    if (auto node = table.get("allow_plain_http")) {
        if (auto b = node->value<bool>()) v.AllowPlainHttp = *b;
        else return {std::nullopt, "config: allow_plain_http must be true or false"};
    }
    if (auto node = table.get("payload_key")) {
        if (auto s = node->value<std::string>()) v.PayloadKey = *s;
        else return {std::nullopt, "config: payload_key must be a string"};
    }

    if (env) {
        for (auto [name, out] : {std::pair{"PELLINO_ROOM_SERVER", &v.RoomServer},
                                 std::pair{"PELLINO_CONTROL_PANEL", &v.ControlPanel},
                                 std::pair{"PELLINO_ADVERT_UNIT", &v.AdvertUnit},
                                 std::pair{"PELLINO_ADDRESS_ECHO", &v.AddressEcho}})
            if (auto e = env(name)) *out = *e;
        if (auto e = env("PELLINO_ALLOW_PLAIN_HTTP")) {
            auto b = ParseBool(*e);
            if (!b) return {std::nullopt, "PELLINO_ALLOW_PLAIN_HTTP must be 1, 0, true or false"};
            v.AllowPlainHttp = *b;
        }
        if (auto e = env("PELLINO_PAYLOAD_KEY"); e && !e->empty()) v.PayloadKey = *e;
    }
    return {std::move(v), {}};
}

}  // namespace

std::optional<std::string> Config::ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> Config::DefaultPath(const EnvGetter& env) {
    if (auto p = env("PELLINO_CONFIG"); p && !p->empty()) return p;
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty() && (*x)[0] == '/') return *x + "/pellino/pellino.toml";
    if (auto h = env("HOME"); h && !h->empty()) return *h + "/.config/pellino/pellino.toml";
    return std::nullopt;
}

Config::Result<Config::Values> Config::Parse(std::string_view text, const EnvGetter& env) {
    try {
        toml::table table = toml::parse(text);
        return Apply(table, env);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << "config: " << e.description() << " at line " << e.source().begin.line;
        return {std::nullopt, msg.str()};
    }
}

Config::Result<Config::Values> Config::Load(const std::optional<std::string>& filePath, const EnvGetter& env) {
    std::string text;
    if (filePath) {
        std::ifstream in(*filePath, std::ios::binary);
        if (in) {
            std::ostringstream ss;
            ss << in.rdbuf();
            if (in.bad()) return {std::nullopt, "config: cannot read " + *filePath};
            text = ss.str();
        }
    }
    return Parse(text, env);
}

Config::Result<std::string> Config::PayloadKey() const {
    if (!values_.PayloadKey || values_.PayloadKey->empty())
        return {std::nullopt,
                "no payload key configured: set PELLINO_PAYLOAD_KEY or payload_key in the config file "
                "(scripts/run makes a development key)"};
    if (values_.PayloadKey->size() != PayloadKeyLength)
        return {std::nullopt, "the payload key must have exactly 32 characters, it has " +
                                  std::to_string(values_.PayloadKey->size())};
    return {*values_.PayloadKey, {}};
}

bool Config::IsAllowedAddress(std::string_view url) const {
    auto colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "https" || scheme == "wss") return true;
    if (scheme == "http" || scheme == "ws") return values_.AllowPlainHttp;
    return false;
}

}  // namespace pellino::app
