/*
 * Builds the installation's settings from TOML text and environment variables, then answers
 * questions derived from them. Load turns a path into text, Parse turns the text into a table, and
 * Apply copies the table into Values before laying the environment over it, so the environment
 * wins. A problem in the file ends the run with an error and no value, while a malformed switch in
 * the environment only adds a warning. The payload key's length is not checked on this path;
 * PayloadKey and PayloadKeyProblem check it later on the finished object.
 */
#include "app/Config.h"

#include <toml++/toml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Extensions.h"

namespace pellino::app {
namespace {

// Letter case does not matter: "YES" becomes "yes" and gives true. Any other word, such as
// "maybe", gives nullopt rather than false, so the caller can tell a bad value from a real "off"
// and keep the earlier setting.
std::optional<bool> ParseBool(std::string_view text) {
    std::string t = Extensions::Trim(text);
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values, which a plain char can hold for non-ASCII bytes.
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
    if (t == "0" || t == "false" || t == "no" || t == "off") return false;
    return std::nullopt;
}

// Works in two passes, file first and environment second, so the later assignment wins. The first
// file key of the wrong type returns at once and the environment is then not consulted.
Config::Result<Config::Values> Apply(const toml::table& table, const Config::EnvGetter& env,
                                     const std::string& source) {
    Config::Values v;
    auto fail = [&](const std::string& what) { return Config::Result<Config::Values>{std::nullopt, source + ": " + what, {}}; };
    // Pairs a TOML key with the address of the field it fills. A key absent from the table leaves
    // the field's default. A new string setting needs a pair here and, to be overridable, another
    // in the environment lists below.
    for (auto [key, out] : {std::pair{"room_server", &v.RoomServer}, std::pair{"control_panel", &v.ControlPanel},
                            std::pair{"advert_unit", &v.AdvertUnit}, std::pair{"address_echo", &v.AddressEcho},
                            std::pair{"release_public_key", &v.ReleasePublicKey}}) {
        if (auto node = table.get(key)) {
            if (auto s = node->value<std::string>()) *out = *s;
            else return fail(std::string(key) + " must be a string");
        }
    }
    for (auto [key, out] : {std::pair{"facebook_auth_url", &v.FacebookAuthUrl}, std::pair{"facebook_token_url", &v.FacebookTokenUrl},
                            std::pair{"facebook_graph_url", &v.FacebookGraphUrl}, std::pair{"facebook_client_id", &v.FacebookClientId},
                            std::pair{"google_auth_url", &v.GoogleAuthUrl}, std::pair{"google_token_url", &v.GoogleTokenUrl},
                            std::pair{"google_userinfo_url", &v.GoogleUserInfoUrl}, std::pair{"google_revoke_url", &v.GoogleRevokeUrl},
                            std::pair{"google_client_id", &v.GoogleClientId}}) {
        if (auto node = table.get(key)) {
            if (auto s = node->value<std::string>()) *out = *s;
            else return fail(std::string(key) + " must be a string");
        }
    }
    if (auto node = table.get("allow_plain_http")) {
        if (auto b = node->value<bool>()) v.AllowPlainHttp = *b;
        else return fail("allow_plain_http must be true or false");
    }
    if (auto node = table.get("update_installer")) {
        const toml::array* list = node->as_array();
        if (!list) return fail("update_installer must be a list of strings");
        // A single non-string item rejects the whole list, so a command is never run with an
        // argument silently dropped.
        for (const auto& item : *list) {
            auto s = item.value<std::string>();
            if (!s) return fail("update_installer must be a list of strings");
            v.UpdateInstaller.push_back(*s);
        }
        // The empty() test on the first item must precede [0]. "/usr/bin/tool" passes and "tool"
        // fails; later items are arguments and are not checked. An empty list is accepted and
        // means the same as no list.
        if (!v.UpdateInstaller.empty() && (v.UpdateInstaller.front().empty() || v.UpdateInstaller.front()[0] != '/'))
            return fail("update_installer must name its program by an absolute path");
    }
    if (auto node = table.get("device_trusted")) {
        if (auto b = node->value<bool>()) v.DeviceTrusted = *b;
        else return fail("device_trusted must be true or false");
    }
    if (auto node = table.get("payload_key")) {
        if (auto s = node->value<std::string>()) {
            // The key and its source are set together so that a later length error can name the
            // place to correct. A key of the wrong length still loads here.
            v.PayloadKey = *s;
            v.PayloadKeySource = "payload_key in " + source;
        } else {
            return fail("payload_key must be a string");
        }
    }

    if (auto node = table.get("download_page")) {
        if (auto s = node->value<std::string>()) v.DownloadPage = *s;
        else return fail("download_page must be a string");
    }

    std::vector<std::string> warnings;
    // An empty std::function skips the environment altogether; calling it would throw
    // std::bad_function_call.
    if (env) {
        // A variable that is set but empty still replaces the file's text. An empty
        // PELLINO_DOWNLOAD_PAGE therefore clears download_page, and DownloadPageUrl goes back to
        // the control panel.
        if (auto e = env("PELLINO_DOWNLOAD_PAGE")) v.DownloadPage = *e;
        for (auto [name, out] : {std::pair{"PELLINO_ROOM_SERVER", &v.RoomServer},
                                 std::pair{"PELLINO_CONTROL_PANEL", &v.ControlPanel},
                                 std::pair{"PELLINO_ADVERT_UNIT", &v.AdvertUnit},
                                 std::pair{"PELLINO_ADDRESS_ECHO", &v.AddressEcho},
                                 std::pair{"PELLINO_RELEASE_PUBLIC_KEY", &v.ReleasePublicKey}})
            if (auto e = env(name)) *out = *e;
        for (auto [name, out] : {std::pair{"PELLINO_FACEBOOK_AUTH_URL", &v.FacebookAuthUrl},
                                 std::pair{"PELLINO_FACEBOOK_TOKEN_URL", &v.FacebookTokenUrl},
                                 std::pair{"PELLINO_FACEBOOK_GRAPH_URL", &v.FacebookGraphUrl},
                                 std::pair{"PELLINO_FACEBOOK_CLIENT_ID", &v.FacebookClientId},
                                 std::pair{"PELLINO_GOOGLE_AUTH_URL", &v.GoogleAuthUrl},
                                 std::pair{"PELLINO_GOOGLE_TOKEN_URL", &v.GoogleTokenUrl},
                                 std::pair{"PELLINO_GOOGLE_USERINFO_URL", &v.GoogleUserInfoUrl},
                                 std::pair{"PELLINO_GOOGLE_REVOKE_URL", &v.GoogleRevokeUrl},
                                 std::pair{"PELLINO_GOOGLE_CLIENT_ID", &v.GoogleClientId}})
            if (auto e = env(name)) *out = *e;
        // The file has already been applied, so the value quoted in the warning is the one that
        // stays in force.
        if (auto e = env("PELLINO_ALLOW_PLAIN_HTTP")) {
            if (auto b = ParseBool(*e)) v.AllowPlainHttp = *b;
            else
                warnings.push_back("PELLINO_ALLOW_PLAIN_HTTP=\"" + *e +
                                   "\" is not 1, 0, true or false; it is ignored (allow_plain_http stays " +
                                   (v.AllowPlainHttp ? "true" : "false") + ")");
        }
        if (auto e = env("PELLINO_DEVICE_TRUSTED")) {
            if (auto b = ParseBool(*e)) v.DeviceTrusted = *b;
            else
                warnings.push_back("PELLINO_DEVICE_TRUSTED=\"" + *e +
                                   "\" is not 1, 0, true or false; it is ignored (device_trusted stays " +
                                   (v.DeviceTrusted ? "true" : "false") + ")");
        }
        // Unlike the string settings above, an empty variable is ignored here, so it cannot erase
        // a key given in the file.
        if (auto e = env("PELLINO_PAYLOAD_KEY"); e && !e->empty()) {
            v.PayloadKey = *e;
            v.PayloadKeySource = "PELLINO_PAYLOAD_KEY";
        }
    }
    return {std::move(v), {}, std::move(warnings)};
}

}  // namespace

// Keeps unset (nullopt) apart from set but empty (""), a difference Apply relies on. The text is
// copied because a later change to the environment may overwrite the storage getenv points to.
std::optional<std::string> Config::ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> Config::DefaultPath(const EnvGetter& env) {
    if (auto p = env("PELLINO_CONFIG"); p && !p->empty()) return p;
    // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask. With "conf"
    // there and HOME set to "/home/u", the result is "/home/u/.config/pellino/pellino.toml".
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty() && (*x)[0] == '/') return *x + "/pellino/pellino.toml";
    if (auto h = env("HOME"); h && !h->empty()) return *h + "/.config/pellino/pellino.toml";
    // Without a path, Load still works: it parses empty text, leaving the defaults and the
    // environment.
    return std::nullopt;
}

// Empty text is a valid TOML document, so it passes through Apply and gives the defaults plus the
// environment. Syntax errors are turned from exceptions into a Result carrying the line number.
Config::Result<Config::Values> Config::Parse(std::string_view text, const EnvGetter& env, const std::string& source) {
    try {
        toml::table table = toml::parse(text);
        return Apply(table, env, source);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << source << ": " << e.description() << " at line " << e.source().begin.line;
        return {std::nullopt, msg.str(), {}};
    }
}

Config::Result<Config::Values> Config::Load(const std::optional<std::string>& filePath, const EnvGetter& env,
                                            bool mustExist) {
    std::string text;
    std::string source = "the configuration";
    if (filePath) {
        source = *filePath;
        std::error_code ec;
        // The error_code overload reports failure through the returned status instead of throwing.
        // Failures other than "not found" reach the open below, which then gives the error.
        const auto status = std::filesystem::status(*filePath, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            if (mustExist) return {std::nullopt, *filePath + ": the configuration file does not exist", {}};
        } else if (status.type() == std::filesystem::file_type::directory) {
            // Folders get their own answer because opening one as a stream can succeed on Linux
            // and fail only on reading.
            return {std::nullopt, *filePath + ": is a folder, not a configuration file", {}};
        } else {
            std::ifstream in(*filePath, std::ios::binary);
            if (!in) return {std::nullopt, *filePath + ": the configuration file cannot be read", {}};
            std::ostringstream ss;
            ss << in.rdbuf();
            if (in.bad()) return {std::nullopt, *filePath + ": the configuration file cannot be read", {}};
            // For an empty file the insertion above sets ss's fail bit, but str() still returns an
            // empty string, which is parsed like a missing file.
            text = ss.str();
        }
    }
    return Parse(text, env, source);
}

Config::Result<std::string> Config::PayloadKey() const {
    if (!values_.PayloadKey || values_.PayloadKey->empty())
        return {std::nullopt,
                "no payload key configured: set PELLINO_PAYLOAD_KEY or payload_key in the config file "
                "(scripts/run makes a development key)",
                {}};
    // The check for a missing key must come first: PayloadKeyProblem returns nullopt for that case
    // too, and the line below would then dereference an empty optional.
    if (auto problem = PayloadKeyProblem()) return {std::nullopt, *problem, {}};
    return {*values_.PayloadKey, {}, {}};
}

// A missing or empty key is no problem here, so an installation without one can start; only
// PayloadKey reports it. size() counts bytes, so a non-ASCII UTF-8 character counts more than
// once.
std::optional<std::string> Config::PayloadKeyProblem() const {
    if (!values_.PayloadKey || values_.PayloadKey->empty() || values_.PayloadKey->size() == PayloadKeyLength)
        return std::nullopt;
    // The source is empty when Values was filled without Apply, hence the general wording.
    const std::string where = values_.PayloadKeySource.empty() ? "the payload key" : values_.PayloadKeySource;
    return where + " must have exactly 32 characters, it has " + std::to_string(values_.PayloadKey->size());
}

std::string Config::DownloadPageUrl() const {
    if (!values_.DownloadPage.empty()) return values_.DownloadPage;
    std::string base = values_.ControlPanel;
    // Without this return the result would be a bare "/download/" with no host. Trailing slashes
    // are stripped next so that the joined address has just one there.
    if (base.empty()) return {};
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/download/";
}

// Judges the scheme alone, not the host or path. Text without "://" is refused, and so is an
// unlisted scheme such as "ftp". Lower-casing makes "HTTPS" count as "https", since schemes ignore
// case.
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
