#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;

namespace pellino::net {

// The payload cipher of the room connection: AES-256-CBC with PKCS#7 padding, an IV of 16 zero
// bytes, cipher text as standard Base64. The key is the UTF-8 bytes of the 32-character key
// setting shared with the server; there is no built-in key. One object per thread.
class PayloadCipher {
public:
    static constexpr std::size_t KeySize = 32;

    // Nothing unless the key is exactly 32 bytes.
    static std::optional<PayloadCipher> Create(std::string_view key);

    PayloadCipher(PayloadCipher&&) noexcept;
    PayloadCipher& operator=(PayloadCipher&&) noexcept;
    ~PayloadCipher();

    // Base64 text of the encrypted bytes.
    std::string Encrypt(std::string_view plain);
    // The plain bytes; nothing for text that is not Base64, not a whole number of blocks, or
    // whose padding is wrong (a wrong key, a corrupted or forged message).
    std::optional<std::string> Decrypt(std::string_view base64);

private:
    struct CtxDeleter {
        void operator()(evp_cipher_ctx_st* ctx) const;
    };
    using Ctx = std::unique_ptr<evp_cipher_ctx_st, CtxDeleter>;
    PayloadCipher(Ctx encrypt, Ctx decrypt);

    Ctx encrypt_;
    Ctx decrypt_;
    std::string buffer_;  // reused cipher text buffer
};

}  // namespace pellino::net
