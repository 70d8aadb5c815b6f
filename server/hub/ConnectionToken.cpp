/*
 * Issues and checks values that a client stores and sends back, so the server can recognise them
 * without keeping a copy. Values are text plus a MAC from one keyed function, and checking means
 * recomputing that MAC over the received text. A connection token carries the connection id and a
 * hash of the session, which ties it to the cookie it was issued with. A groups token is tied to
 * its connection id, so the caller must supply the same id to read it.
 */
#include "hub/ConnectionToken.h"

#include <openssl/crypto.h>

#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"

namespace pellino::server {

using platform::Bytes;
using platform::Crypto;

namespace {

// Padded Base64 writes 4 characters per started group of 3 bytes: 16 bytes make 6 groups and 24
// characters, 32 bytes make 11 groups and 44.
constexpr std::size_t kIdB64 = 24;   // 16 bytes
constexpr std::size_t kMacB64 = 44;  // 32 bytes
constexpr std::string_view kPrefix = "v1+";

// Needs 16 bytes, which give 32 hex digits cut as 8-4-4-4-12; callers check the size first.
std::string Guid(const Bytes& b) {
    std::string hex = Crypto::ToHex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// The lengths must match first, because CRYPTO_memcmp reads a.size() bytes from both sides.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Dropping the padding shortens 16 encoded bytes from 24 to 22 characters, the length ValidSession
// expects before the dot.
std::string UrlSafe(std::string b64) {
    for (auto& c : b64) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!b64.empty() && b64.back() == '=') b64.pop_back();
    return b64;
}

}  // namespace

ConnectionToken::ConnectionToken(std::string key) : key_(std::move(key)) {
    // A random key lasts only as long as this object, so values signed under it fail to verify
    // after a restart.
    if (key_.empty()) {
        Bytes random = Crypto::RandomBytes(32);
        key_.assign(random.begin(), random.end());
    }
}

// The purpose is part of the signed text, so a MAC made for one kind of value does not verify as
// another. The result is 32 raw bytes, not text.
std::string ConnectionToken::Mac(std::string_view purpose, std::string_view data) const {
    std::string msg(purpose);
    msg += '|';
    msg += data;
    Bytes mac = Crypto::HmacSha256(key_, msg);
    return std::string(mac.begin(), mac.end());
}

std::string ConnectionToken::NewConnectionId() {
    Bytes id = Crypto::RandomBytes(16);
    if (id.size() != 16) return {};
    return Guid(id);
}

std::string ConnectionToken::NewSession() const {
    Bytes random = Crypto::RandomBytes(16);
    if (random.size() != 16) return {};
    std::string id = UrlSafe(Crypto::Base64Encode(random));
    std::string mac = UrlSafe(Crypto::Base64Encode(Mac("session", id).substr(0, 16)));
    return id + "." + mac;
}

bool ConnectionToken::ValidSession(std::string_view session) const {
    auto dot = session.find('.');
    // The id part is 22 characters, so a dot anywhere else is refused before any MAC is computed.
    if (dot == std::string_view::npos || dot != 22) return false;
    std::string id(session.substr(0, dot));
    std::string expected = UrlSafe(Crypto::Base64Encode(Mac("session", id).substr(0, 16)));
    return SameText(session.substr(dot + 1), expected);
}

std::string ConnectionToken::SessionHash(std::string_view session) const {
    return Crypto::Base64Encode(Mac("session-hash", session).substr(0, 16));
}

std::string ConnectionToken::Protect(const std::string& connectionId, const std::string& session) const {
    std::string compact;
    for (char c : connectionId) {
        if (c != '-') compact += c;
    }
    Bytes idBytes;
    // Two hex digits become one byte, so "7f" is pushed as 127.
    for (size_t i = 0; i + 1 < compact.size(); i += 2) idBytes.push_back(std::uint8_t(std::stoi(compact.substr(i, 2), nullptr, 16)));
    std::string body = std::string(kPrefix) + Crypto::Base64Encode(idBytes) + "/" + SessionHash(session);
    return body + "/" + Crypto::Base64Encode(Mac("token", body));
}

std::optional<ConnectionToken::Claims> ConnectionToken::Unprotect(std::string_view token) const {
    // The exact length, 3+24+1+24+1+44 = 97, keeps the fixed offsets below in range. Fields are
    // cut by position because Base64 text may itself contain '/'.
    if (token.size() != kPrefix.size() + kIdB64 + 1 + kIdB64 + 1 + kMacB64) return std::nullopt;
    if (token.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    size_t idAt = kPrefix.size();
    size_t hashAt = idAt + kIdB64 + 1;
    size_t macAt = hashAt + kIdB64 + 1;
    if (token[hashAt - 1] != '/' || token[macAt - 1] != '/') return std::nullopt;
    std::string_view body = token.substr(0, macAt - 1);
    if (!SameText(token.substr(macAt), Crypto::Base64Encode(Mac("token", body)))) return std::nullopt;
    auto id = Crypto::Base64Decode(token.substr(idAt, kIdB64));
    if (!id || id->size() != 16) return std::nullopt;
    return Claims{Guid(*id), std::string(token.substr(hashAt, kIdB64))};
}

std::string ConnectionToken::ProtectGroups(const std::string& connectionId, const std::vector<std::string>& groups) const {
    std::string payload = nlohmann::json(groups).dump();
    std::string b64 = Crypto::Base64Encode(payload);
    // The connection id is signed but not written into the token.
    return b64 + ":" + Crypto::Base64Encode(Mac("groups", connectionId + "|" + b64));
}

std::optional<std::vector<std::string>> ConnectionToken::UnprotectGroups(const std::string& connectionId,
                                                                         std::string_view token) const {
    auto colon = token.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string b64(token.substr(0, colon));
    if (!SameText(token.substr(colon + 1), Crypto::Base64Encode(Mac("groups", connectionId + "|" + b64)))) {
        return std::nullopt;
    }
    auto payload = Crypto::Base64Decode(b64);
    if (!payload) return std::nullopt;
    auto doc = nlohmann::json::parse(payload->begin(), payload->end(), nullptr, false);
    if (!doc.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& g : doc) {
        if (!g.is_string()) return std::nullopt;
        out.push_back(g.get<std::string>());
    }
    return out;
}

}  // namespace pellino::server
