#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/models/Serialization.h"
#include "net/wire/PayloadCipher.h"

namespace pellino::net {

// A hub argument from a record or map: its shared-writer JSON, encrypted and Base64-encoded.
template <class T>
std::string EncodePayload(PayloadCipher& cipher, const T& value) {
    return cipher.Encrypt(app::ToJson(value));
}

// The decrypted JSON text of a hub argument; nothing when it does not decrypt or is not UTF-8.
std::optional<std::string> DecryptPayload(PayloadCipher& cipher, std::string_view argument);

// A record from a hub argument; nothing when it does not decrypt or is no JSON object.
template <app::Record T>
std::optional<T> DecodePayload(PayloadCipher& cipher, std::string_view argument) {
    auto text = DecryptPayload(cipher, argument);
    if (!text) return std::nullopt;
    return app::ParseRecord<T>(*text);
}

// A string map (join and leave requests) from a hub argument.
std::optional<app::StringMap> DecodeMapPayload(PayloadCipher& cipher, std::string_view argument);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace pellino::net
