#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Update packages for tests: a throw-away Ed25519 release key made in the test, a tiny Debian
// package built with /usr/bin/dpkg-deb, and its detached signature. Tests that include this link
// OpenSSL's crypto library (pellino_platform brings it along).
namespace pellino::test {

// A release key pair that lives only as long as the test.
class ReleaseKey {
public:
    ReleaseKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("cannot make an Ed25519 key");
    }

    // Base64 of the 32-byte public key (the form the client setting takes).
    std::string PublicBase64() const {
        unsigned char raw[32];
        size_t len = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &len) != 1 || len != 32)
            throw std::runtime_error("cannot read the public key");
        unsigned char text[64] = {};
        int n = EVP_EncodeBlock(text, raw, 32);
        return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(n));
    }

    // The public key as a PEM "PUBLIC KEY" block.
    std::string PublicPem() const { return WritePem(false); }
    // The private key as a PEM "PRIVATE KEY" block (for the signing tool).
    std::string PrivatePem() const { return WritePem(true); }

    // The raw 64-byte signature of `data`.
    std::string Sign(const std::string& data) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::string sig(64, '\0');
        size_t len = sig.size();
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
            len != 64)
            throw std::runtime_error("cannot sign");
        return sig;
    }

    std::string SignFile(const std::filesystem::path& file) const { return Sign(ReadFile(file)); }

    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + file.string());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string WritePem(bool privatePart) const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        int ok = privatePart ? PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), key_.get());
        if (!bio || ok != 1) throw std::runtime_error("cannot write the key");
        char* data = nullptr;
        long len = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(len));
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// Runs a program by its path without a shell; its exit status, or -1 when it could not start.
inline int RunProgram(const std::vector<std::string>& argv, bool quiet = true) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds a tiny Debian package named `name` in `dir` and returns its path (throws when dpkg-deb fails).
inline std::filesystem::path BuildDebianPackage(const std::filesystem::path& dir, const std::string& name = "pellino",
                                                const std::string& version = "9.9") {
    namespace fs = std::filesystem;
    fs::path root = dir / ("pkgroot-" + name);
    fs::create_directories(root / "DEBIAN");
    fs::create_directories(root / "usr/share/doc" / name);
    // dpkg-deb wants the control folder readable by everyone and no wider than 0775.
    fs::permissions(root, fs::perms(0755));
    fs::permissions(root / "DEBIAN", fs::perms(0755));
    std::ofstream(root / "DEBIAN/control") << "Package: " << name << "\nVersion: " << version
                                            << "\nArchitecture: all\nMaintainer: Pellino Tests <tests@localhost>\n"
                                               "Description: update package for tests\n";
    std::ofstream(root / "usr/share/doc" / name / "README") << "test package\n";
    fs::path out = dir / (name + "_" + version + "_all.deb");
    if (RunProgram({"/usr/bin/dpkg-deb", "--root-owner-group", "-Zgzip", "--build", root.string(), out.string()}) != 0)
        throw std::runtime_error("dpkg-deb could not build " + out.string());
    fs::remove_all(root);
    return out;
}

// A package with its key and signature, ready for the update check.
struct SignedPackage {
    ReleaseKey key;
    std::filesystem::path package;
    std::string signature;  // raw 64 bytes

    explicit SignedPackage(const std::filesystem::path& dir, const std::string& name = "pellino")
        : package(BuildDebianPackage(dir, name)) {
        signature = key.SignFile(package);
    }

    // Writes the signature next to the package as "<package>.sig" and returns that path.
    std::filesystem::path WriteSignature() const {
        std::filesystem::path sig = package.string() + ".sig";
        std::ofstream(sig, std::ios::binary) << signature;
        return sig;
    }
};

}  // namespace pellino::test
