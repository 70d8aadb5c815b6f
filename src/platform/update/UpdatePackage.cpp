/*
 * Works out how the running copy was installed, checks a downloaded package and starts a program
 * on it. CheckUpdatePackage goes from the key and signature texts to the file's bytes, then to the
 * signature, the archive shape and the package name, and stops at the first failure with its
 * reason. dpkg-deb is started only after the signature has matched. HandToInstaller does not
 * repeat these checks, so its caller has to run CheckUpdatePackage first. Both paths start their
 * child by an absolute path with an explicit environment and collect it when it ends.
 */
#include "platform/update/UpdatePackage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/crypto/Crypto.h"
#include "platform/device/Device.h"

namespace pellino::platform::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackageName = "pellino";
constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kPublicKeySize = 32;
// A client package is a few megabytes; anything far larger is not one of ours and is not read into memory.
constexpr std::uintmax_t kMaxPackageSize = 512ull * 1024 * 1024;
constexpr const char* kDpkgDeb = "/usr/bin/dpkg-deb";
constexpr const char* kOpener = "/usr/bin/xdg-open";
constexpr const char* kDpkgInfoDir = "/var/lib/dpkg/info";

// The reverse search's base() points just past the last character to keep. For text made of blanks
// only, b is the end and e the beginning, so the b < e test gives an empty string. The lambda
// takes unsigned char because isspace is undefined for negative values.
std::string Trim(std::string_view s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto b = std::find_if(s.begin(), s.end(), notSpace);
    auto e = std::find_if(s.rbegin(), s.rend(), notSpace).base();
    return b < e ? std::string(b, e) : std::string();
}

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The release public key from the setting's text: Base64 of the raw 32-byte key, or a PEM public key.
PKey ReadPublicKey(const std::string& text, std::string& error) {
    // On each failure below the returned pointer is null and error holds the reason, so callers
    // need to test only the pointer.
    std::string key = Trim(text);
    PKey pkey(nullptr, EVP_PKEY_free);
    if (key.empty()) {
        error = "no release public key is configured, so no update can be trusted";
        return pkey;
    }
    if (key.starts_with("-----BEGIN")) {
        // The memory BIO reads straight from key's buffer without copying it, so key has to
        // outlive bio. It does, because it is declared earlier.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(key.data(), static_cast<int>(key.size())), BIO_free);
        if (bio) pkey.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        if (!pkey) {
            error = "the release public key is not a readable PEM public key";
        } else if (EVP_PKEY_get_base_id(pkey.get()) != EVP_PKEY_ED25519) {
            error = "the release public key is not an Ed25519 key";
            // A PEM key that parsed but has another type is dropped, so a non-null result means an
            // Ed25519 key.
            pkey.reset();
        }
        return pkey;
    }
    auto raw = Crypto::Base64Decode(key);
    if (!raw || raw->size() != kPublicKeySize) {
        error = "the release public key is neither a PEM key nor Base64 of 32 bytes";
        return pkey;
    }
    pkey.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
    if (!pkey) error = "the release public key is not a valid Ed25519 key";
    return pkey;
}

// The detached signature: the raw 64 bytes, or their Base64 text (whitespace around it allowed).
std::optional<Bytes> ReadSignature(const std::string& text) {
    // Length alone tells the two forms apart: 64 raw bytes become 88 Base64 characters, so the
    // text form of a full signature cannot be mistaken for the raw one. Raw bytes are taken as
    // they are, even those that happen to be blanks.
    if (text.size() == kSignatureSize) return Bytes(text.begin(), text.end());
    std::string compact;
    // Blanks are dropped everywhere, not just at the ends, so Base64 text wrapped over several
    // lines decodes too.
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) compact.push_back(c);
    auto raw = Crypto::Base64Decode(compact);
    if (!raw || raw->size() != kSignatureSize) return std::nullopt;
    return raw;
}

bool ReadWholeFile(const fs::path& path, std::string& data, std::string& error) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // The error left by file_size is tested first, because is_regular_file overwrites ec.
    if (ec || !fs::is_regular_file(path, ec)) {
        error = "the update package " + path.string() + " cannot be read";
        return false;
    }
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxPackageSize) {
        error = "the update package is too large to be a Pellino package";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    data.resize(static_cast<std::size_t>(size));
    // The read has to deliver exactly the reported size, and nothing may follow it. A file that
    // shrank in between fails the read and one that grew fails the peek. An empty file passes here
    // with empty data.
    if (!in || !in.read(data.data(), static_cast<std::streamsize>(data.size())) || in.peek() != EOF) {
        error = "the update package " + path.string() + " could not be read whole";
        return false;
    }
    return true;
}

// A Debian package is an ar archive whose first member is "debian-binary" holding "2.x".
bool LooksLikeDebianPackage(std::string_view data) {
    constexpr std::string_view kMagic = "!<arch>\n";
    // The shortest text that can be examined has 72 bytes: 8 of magic, a 60-byte member header and
    // 4 of content. This test keeps the substr calls below within range.
    if (data.size() < kMagic.size() + 60 + 4 || !data.starts_with(kMagic)) return false;
    std::string_view header = data.substr(kMagic.size(), 60);
    std::string_view name = header.substr(0, 16);
    // ar pads the member name to 16 characters, hence the prefix match. Bytes 58 and 59 close the
    // header.
    if (!name.starts_with("debian-binary") || header.substr(58, 2) != "`\n") return false;
    std::string_view body = data.substr(kMagic.size() + 60);
    return body.starts_with("2.");
}

// Runs dpkg-deb by its path (no shell, no PATH) to read the control field "Package"; waits at most a
// few seconds. The file has passed the signature check before this is called.
bool ReadPackageName(const fs::path& package, std::string& name, std::string& error) {
    int out[2];
    // With O_CLOEXEC the child loses both original pipe ends at exec. The copies that dup2 makes
    // on descriptors 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot start ") + kDpkgDeb + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Errors go into the same pipe as the output, so a failed run's first line can be quoted in
    // the reason.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::string file = package.string();
    std::vector<std::string> argv{kDpkgDeb, "--field", file, "Package"};
    // These pointers refer to the strings inside argv, so argv must not change between here and
    // the spawn. The same holds for env and envp.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, kDpkgDeb, &actions, nullptr, args.data(), envp.data());
    // The parent's own write end has to be closed as well, or read would not report the end of the
    // output after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns the error number instead of setting errno, so strerror gets rc.
    if (rc != 0) {
        ::close(out[0]);
        error = std::string("cannot read the package's control file: ") + kDpkgDeb + " could not be started (" +
                std::strerror(rc) + ")";
        return false;
    }
    std::string text;
    char buffer[4096];
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool timedOut = false;
    // Output is collected until the child closes the pipe, the text reaches 64 KiB or ten seconds
    // have passed.
    while (text.size() < 64 * 1024) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still adds up: from 5.9 s to 7.1 s gives 2 *
        // 1000 - 800 = 1200 ms.
        long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs > 10000) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(10000 - elapsedMs));
        if (ready < 0 && errno == EINTR) continue;
        // An expired poll goes back to the top, where the clock test decides whether time is up.
        if (ready <= 0) continue;
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // The kill has to come before waitpid, which would otherwise wait for as long as the stuck
    // child runs.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        error = "reading the package's control file took too long";
        return false;
    }
    // A child ended by a signal fails here just like one with a non-zero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string first = Trim(text.substr(0, text.find('\n')));
        error = "the package's control file cannot be read" + (first.empty() ? std::string() : ": " + first);
        return false;
    }
    name = Trim(text);
    return true;
}

// Whether a dpkg file list names `binary` (compared after resolving links, as /bin may be /usr/bin).
bool ListNames(const fs::path& list, const fs::path& binary) {
    // A list that cannot be opened yields no lines, so a missing file counts as not naming the
    // binary.
    std::ifstream in(list);
    std::string line;
    std::error_code ec;
    while (std::getline(in, line)) {
        // Comparing the last path component first spares the file system lookup below for entries
        // with another name.
        if (line.empty() || fs::path(line).filename() != binary.filename()) continue;
        if (fs::path(line) == binary) return true;
        fs::path resolved = fs::weakly_canonical(line, ec);
        if (!ec && resolved == binary) return true;
    }
    return false;
}

// An empty path reports failure, which DetectInstallKind turns into Development.
fs::path RunningBinary() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

}  // namespace

InstallKind DetectInstallKind() { return DetectInstallKind(RunningBinary(), kDpkgInfoDir); }

InstallKind DetectInstallKind(const fs::path& binaryPath, const fs::path& dpkgInfoDir) {
    std::error_code ec;
    if (binaryPath.empty()) return InstallKind::Development;
    fs::path binary = fs::weakly_canonical(binaryPath, ec);
    // A path that cannot be resolved is compared as given.
    if (ec) binary = binaryPath;
    // The package database: "pellino.list", or "pellino:<arch>.list" for a package of one architecture.
    if (ListNames(dpkgInfoDir / "pellino.list", binary)) return InstallKind::DistributionPackage;
    // A missing database folder sets ec, which ends the loop before its first round.
    for (fs::directory_iterator it(dpkgInfoDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with("pellino:") && name.ends_with(".list") && ListNames(it->path(), binary))
            return InstallKind::DistributionPackage;
    }
    // For /opt/x/bin/pellino this looks for /opt/x/share/pellino/assets. The package database was
    // asked first, because a packaged copy may have the same layout.
    fs::path bin = binary.parent_path();
    if (bin.filename() == "bin" && fs::is_directory(bin.parent_path() / "share" / "pellino" / "assets", ec))
        return InstallKind::Direct;
    return InstallKind::Development;
}

std::string_view InstallKindName(InstallKind kind) {
    switch (kind) {
        case InstallKind::DistributionPackage: return "distribution-package";
        case InstallKind::Direct: return "direct";
        case InstallKind::Development: return "development";
    }
    return "development";
}

std::string CheckUpdatePackage(const fs::path& package, const std::string& signature, const std::string& publicKey) {
    std::string error;
    PKey key = ReadPublicKey(publicKey, error);
    if (!key) return error;
    auto sig = ReadSignature(signature);
    if (!sig) return "the update's signature is not an Ed25519 signature (64 bytes, raw or Base64)";
    std::string data;
    if (!ReadWholeFile(package, data, error)) return error;

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named, and the whole message has to be passed in
    // one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return "the signature check could not be set up";
    int verified = EVP_DigestVerify(ctx.get(), sig->data(), sig->size(),
                                    reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // A mismatch gives 0 and an error may give a negative value, so only exactly 1 counts as
    // verified.
    if (verified != 1) return "the update package is not signed with the release key";

    if (!LooksLikeDebianPackage(data)) return "the update package is not a Debian package";
    std::string name;
    if (!ReadPackageName(package, name, error)) return error;
    if (name != kPackageName)
        return "the update package is \"" + name + "\", not a " + std::string(kPackageName) + " package";
    // The empty string is the success value; every earlier return carries a reason.
    return {};
}

bool HandToInstaller(const fs::path& package, const std::vector<std::string>& installerCommand, std::string& error) {
    std::error_code ec;
    // The path is made absolute so that the installer can find the file whatever its working
    // directory.
    fs::path file = fs::absolute(package, ec);
    if (ec || !fs::is_regular_file(file, ec)) {
        error = "the update package " + package.string() + " is not there";
        return false;
    }
    std::vector<std::string> argv = installerCommand.empty() ? std::vector<std::string>{kOpener} : installerCommand;
    // Started by its path, never looked up through PATH or a shell.
    if (argv.front().empty() || argv.front().front() != '/') {
        error = "the installer command must name its program by an absolute path";
        return false;
    }
    // The package path goes last, after the command's own arguments.
    argv.push_back(file.string());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = Device::OpenerEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = "the installer " + argv.front() + " could not be started: " + std::strerror(rc);
        return false;
    }
    spdlog::info("Update: handed {} to {}", file.string(), argv.front());
    // The installer runs on after this returns (the application quits for it); collect it when it ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means only that the process was started. Its exit status is discarded by the waiting
    // thread, so a failed installation is not reported here.
    return true;
}

}  // namespace pellino::platform::update
