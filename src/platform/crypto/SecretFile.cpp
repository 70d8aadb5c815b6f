/*
 * Reads a small secret of a fixed size from a private file, or creates that file exactly once even
 * when several programs start together. ReadChecked decides whether a file is usable, missing or
 * refused, and only a missing one may be created. Creation writes a temporary file, syncs it and
 * then links it to the final name, so a reader never finds a half-written secret there. Copies
 * that are not handed to the caller are wiped.
 */
#include "platform/crypto/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pellino::platform {
namespace {

std::string Errno(int e) { return std::strerror(e); }

// "/data/key" gives "/data", "key" gives "." and "/key" gives "/", so the result can always be
// opened as a folder.
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns one descriptor and closes it on each way out; copying is barred because two owners would
// close it twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports a failed close (a delayed write error shows up here).
    bool Close() {
        int fd = fd_;
        // Cleared before closing, so the destructor does not close the same number again, which
        // might by then belong to another file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Missing and Refused stay apart because ReadOrCreate makes a new file only for Missing; a refused
// one is left in place.
enum class ReadState { Ok, Missing, Refused };

struct ReadOutcome {
    ReadState state;
    Bytes value;
    std::string error;
};

ReadOutcome ReadChecked(const std::string& path, std::size_t size) {
    // O_NOFOLLOW: a link planted at the path is refused, not followed to another file.
    // O_NONBLOCK: a FIFO planted there opens at once instead of waiting for a writer.
    int raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (raw < 0) {
        // Saved first, since building the message may change errno.
        int e = errno;
        // A missing parent folder ends up here too; creation then fails in WriteTemp with its own
        // message.
        if (e == ENOENT) return {ReadState::Missing, {}, {}};
        if (e == ELOOP) return {ReadState::Refused, {}, path + " is a symbolic link; it is not followed"};
        return {ReadState::Refused, {}, path + " cannot be read: " + Errno(e)};
    }
    Fd fd(raw);
    struct stat st{};
    // Examines the open descriptor and not the path, so the checks below concern the very file
    // that is read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) return {ReadState::Refused, {}, path + " cannot be examined: " + Errno(errno)};
    if (!S_ISREG(st.st_mode)) return {ReadState::Refused, {}, path + " is not a regular file"};
    if (st.st_uid != ::geteuid())
        return {ReadState::Refused, {}, path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")"};
    if (static_cast<std::size_t>(st.st_size) != size)
        return {ReadState::Refused, {},
                path + " holds " + std::to_string(st.st_size) + " bytes instead of " + std::to_string(size)};
    // 077 covers the group and other bits: mode 0644 leaves 044 and is tightened to 0600, while
    // 0600 leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0)
        return {ReadState::Refused, {}, path + " is readable by others and cannot be made private: " + Errno(errno)};
    Bytes buf(size);
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so it goes on until the buffer is full.
    while (got < size) {
        ssize_t n = ::read(fd.get(), buf.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            OPENSSL_cleanse(buf.data(), buf.size());
            return {ReadState::Refused, {}, path + " cannot be read: " + Errno(errno)};
        }
        // End of file before the expected size: the file shrank after its size was checked.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != size) {
        OPENSSL_cleanse(buf.data(), buf.size());
        return {ReadState::Refused, {}, path + " ended after " + std::to_string(got) + " bytes"};
    }
    return {ReadState::Ok, std::move(buf), {}};
}

// For "/data/key" the name looks like "/data/.key.new-1234-0-" and 16 hex digits. It stays in the
// same folder because link() cannot cross file systems. Without random bytes, process id and
// counter still tell calls apart.
std::string UniqueTempName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::string suffix = std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    Bytes random = Crypto::RandomBytes(8);
    if (!random.empty()) suffix += "-" + Crypto::ToHex(random);
    return FolderOf(path) + "/." + BaseOf(path) + ".new-" + suffix;
}

// Writes bytes to a new private file; its name is unique, so nothing of another program is touched.
std::string WriteTemp(const std::string& tmp, const Bytes& bytes) {
    int raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0) return "cannot create " + tmp + ": " + Errno(errno);
    Fd fd(raw);
    // The umask can take bits away from the mode given to open; this sets exactly 0600.
    if (::fchmod(fd.get(), 0600) != 0) return "cannot make " + tmp + " private: " + Errno(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is reported as EIO, since retrying it could loop forever.
        if (n <= 0) return "cannot write " + tmp + ": " + Errno(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    // Has to succeed before the file gets its final name, or a crash could leave that name on
    // missing contents.
    if (::fsync(fd.get()) != 0) return "cannot write " + tmp + ": " + Errno(errno);
    if (!fd.Close()) return "cannot write " + tmp + ": " + Errno(errno);
    return {};
}

// Makes the new directory entry durable. Failures are only logged, because the secret is already
// in place and usable.
void SyncFolder(const std::string& folder) {
    int raw = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) {
        spdlog::warn("SecretFile::cannot open {} to sync it: {}", folder, Errno(errno));
        return;
    }
    Fd fd(raw);
    // Some file systems cannot sync a folder (EINVAL); the file itself is already synced.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS)
        spdlog::warn("SecretFile::cannot sync {}: {}", folder, Errno(errno));
}

}  // namespace

SecretFile::Result SecretFile::Read(const std::string& path, std::size_t size) {
    auto outcome = ReadChecked(path, size);
    if (outcome.state == ReadState::Ok) return {std::move(outcome.value), {}, false};
    if (outcome.state == ReadState::Missing) return {std::nullopt, path + " does not exist", false};
    return {std::nullopt, std::move(outcome.error), false};
}

SecretFile::Result SecretFile::ReadOrCreate(const std::string& path, std::size_t size,
                                            const std::function<Bytes()>& fresh) {
    // A second round covers a winner that was removed between our link and our read.
    for (int round = 0; round < 2; ++round) {
        auto outcome = ReadChecked(path, size);
        if (outcome.state == ReadState::Ok) return {std::move(outcome.value), {}, false};
        if (outcome.state == ReadState::Refused) return {std::nullopt, std::move(outcome.error), false};

        Bytes bytes = fresh ? fresh() : Bytes{};
        // Also catches the empty result of a failed generator or of a missing function, so a short
        // secret never reaches the disk.
        if (bytes.size() != size) {
            OPENSSL_cleanse(bytes.data(), bytes.size());
            return {std::nullopt, "no random bytes for " + path + "; nothing was written", false};
        }
        const std::string tmp = UniqueTempName(path);
        if (auto error = WriteTemp(tmp, bytes); !error.empty()) {
            ::unlink(tmp.c_str());
            OPENSSL_cleanse(bytes.data(), bytes.size());
            return {std::nullopt, std::move(error), false};
        }
        // link() never replaces an existing file: when another program got there first, its
        // bytes are the ones in use and ours are dropped.
        int linked = ::link(tmp.c_str(), path.c_str());
        // Kept before unlink can overwrite it; the choice between retry and failure below depends
        // on it.
        int e = errno;
        ::unlink(tmp.c_str());
        if (linked == 0) {
            SyncFolder(FolderOf(path));
            // The true flag marks a file made by this call; the other returns pass false.
            return {std::move(bytes), {}, true};
        }
        OPENSSL_cleanse(bytes.data(), bytes.size());
        // With EEXIST the loop goes round again and reads the file that won.
        if (e != EEXIST) return {std::nullopt, "cannot create " + path + ": " + Errno(e), false};
    }
    return {std::nullopt, path + " keeps appearing and disappearing; left alone", false};
}

}  // namespace pellino::platform
