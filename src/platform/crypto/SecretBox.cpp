#include "platform/crypto/SecretBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace pellino::platform {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::optional<Bytes> ReadKeyFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Bytes buf(SecretBox::KeySize + 1);
    ssize_t n = ::read(fd, buf.data(), buf.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(SecretBox::KeySize)) return Bytes{};  // present but not a key
    buf.resize(SecretBox::KeySize);
    return buf;
}

bool WriteKeyFile(const std::string& path, const Bytes& key) {
    // Write a sibling file readable only by the user, then move it into place, so a crash never
    // leaves a half-written key behind.
    std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SecretBox> SecretBox::LoadOrCreate(const std::string& keyFilePath) {
    auto existing = ReadKeyFile(keyFilePath);
    if (existing && existing->size() == KeySize) {
        struct stat st{};
        if (::stat(keyFilePath.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(keyFilePath.c_str(), 0600);
        return FromKey(*existing);
    }
    if (existing) spdlog::warn("SecretBox::key file {} does not hold a key; making a new one", keyFilePath);
    Bytes key = Crypto::RandomBytes(KeySize);
    if (key.size() != KeySize) {
        spdlog::error("SecretBox::no random bytes for a key");
        return nullptr;
    }
    if (!WriteKeyFile(keyFilePath, key)) {
        spdlog::error("SecretBox::cannot write key file {}: {}", keyFilePath, std::strerror(errno));
        return nullptr;
    }
    return FromKey(key);
}

std::unique_ptr<SecretBox> SecretBox::FromKey(const Bytes& key) {
    if (key.size() != KeySize) return nullptr;
    return std::make_unique<SecretBox>(Token{}, key);
}

SecretBox::SecretBox(Token, const Bytes& key) : key_(key) {}

SecretBox::~SecretBox() { OPENSSL_cleanse(key_.data(), key_.size()); }

Bytes SecretBox::Seal(std::string_view plain, std::string_view associated) const {
    Bytes nonce = Crypto::RandomBytes(NonceSize);
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (nonce.size() != NonceSize || !ctx) return {};
    Bytes out(NonceSize + plain.size() + TagSize);
    std::memcpy(out.data(), nonce.data(), NonceSize);
    int len = 0;
    int total = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce.data()) != 1) return {};
    if (!associated.empty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1)
        return {};
    if (EVP_EncryptUpdate(ctx.get(), out.data() + NonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return {};
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceSize + total, &len) != 1) return {};
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, out.data() + NonceSize + total) != 1) return {};
    out.resize(NonceSize + static_cast<std::size_t>(total) + TagSize);
    return out;
}

std::optional<std::string> SecretBox::Open(const Bytes& sealed, std::string_view associated) const {
    if (sealed.size() < NonceSize + TagSize) return std::nullopt;
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    std::size_t cipherLen = sealed.size() - NonceSize - TagSize;
    std::string plain(cipherLen, '\0');
    int len = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), sealed.data()) != 1) return std::nullopt;
    if (!associated.empty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1)
        return std::nullopt;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, sealed.data() + NonceSize,
                          static_cast<int>(cipherLen)) != 1)
        return std::nullopt;
    Bytes tag(sealed.end() - TagSize, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1) return std::nullopt;
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(len + tail));
    return plain;
}

}  // namespace pellino::platform
