// The small private files the install keeps its key and ids in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/SecretBox.h"
#include "platform/crypto/SecretFile.h"

using namespace pellino::platform;
namespace fs = std::filesystem;

namespace {
Bytes Fresh() { return Crypto::RandomBytes(32); }

// Directory order is unspecified, so names are sorted to let whole listings be compared. A
// leftover temporary file would show up as an extra name.
std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(SecretFile, CreatesAPrivateFileOnlyWhenThereIsNoneAndReadsItBack) {
    TempDir dir;
    const std::string path = dir.File("prefs.key");
    auto first = SecretFile::ReadOrCreate(path, 32, Fresh);
    ASSERT_TRUE(first.value) << first.error;
    EXPECT_TRUE(first.created);
    struct stat st{};
    // lstat does not follow links, so this describes the entry at the path itself.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // No temporary file is left behind.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"prefs.key"});

    // This maker would return other bytes than the first, so the equality below fails if an
    // existing file is ever replaced.
    auto again = SecretFile::ReadOrCreate(path, 32, [] { return Bytes(32, 1); });
    ASSERT_TRUE(again.value) << again.error;
    EXPECT_FALSE(again.created);
    EXPECT_EQ(*again.value, *first.value);

    // A key that others may read is made private, not refused.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Read alone tightens the mode from 0644 to 0600; no create call is involved.
    ASSERT_TRUE(SecretFile::Read(path, 32).value);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SecretFile, AnythingButOurOwnFileOfTheRightSizeIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        // Puts the unwanted entry at path; dir is there for cases that need a second entry beside
        // it.
        std::function<void(const std::string& path, const std::string& dir)> plant;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"too short", [](const std::string& p, const std::string&) { TempDir::Write(p, "short"); }, "5 bytes"},
        {"too long", [](const std::string& p, const std::string&) { TempDir::Write(p, std::string(33, 'k')); },
         "33 bytes"},
        {"empty", [](const std::string& p, const std::string&) { TempDir::Write(p, ""); }, "0 bytes"},
        {"symbolic link",
         [](const std::string& p, const std::string& d) {
             // The target has the right size and would pass if the link were followed, so the link
             // itself must be the reason for refusal.
             TempDir::Write(d + "/target", std::string(32, 't'));
             ASSERT_EQ(::symlink((d + "/target").c_str(), p.c_str()), 0);
         },
         "symbolic link"},
        {"dangling link", [](const std::string& p, const std::string& d) {
             // A check that follows links would report nothing at this path, so a dangling link
             // could be mistaken for a missing key.
             ASSERT_EQ(::symlink((d + "/nowhere").c_str(), p.c_str()), 0);
         }, "symbolic link"},
        // Opened without waiting for a writer, then refused.
        {"fifo", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"folder", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("prefs.key");
        c.plant(path, dir.Path());
        struct stat before{};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        const auto entries = FolderEntries(dir.Path());
        // Only regular files are read, since reading a fifo with no writer would block the test.
        const std::string content = S_ISREG(before.st_mode) ? TempDir::ReadAll(path) : "";

        auto r = SecretFile::ReadOrCreate(path, 32, Fresh);
        EXPECT_FALSE(r.value);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        struct stat after{};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // The same inode number shows the entry was not swapped for a new file, which matching
        // content alone could not prove for the links, the fifo and the folder.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(FolderEntries(dir.Path()), entries);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(TempDir::ReadAll(path), content);
        }
        // SecretBox refuses the same way, with the reason.
        std::string error;
        EXPECT_FALSE(SecretBox::LoadOrCreate(path, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(SecretFile, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    TempDir dir;
    const std::string path = dir.File("prefs.key");
    // The size is right, so the owner is the only ground left for refusing it.
    TempDir::Write(path, std::string(32, 'k'));
    ASSERT_EQ(::chown(path.c_str(), 1, 1), 0);
    auto r = SecretFile::ReadOrCreate(path, 32, Fresh);
    EXPECT_FALSE(r.value);
    EXPECT_NE(r.error.find("another user"), std::string::npos) << r.error;
    EXPECT_EQ(TempDir::ReadAll(path), std::string(32, 'k'));
}

TEST(SecretFile, AReadThatFailsOnceIsAnErrorNotAMissingKey) {
    TempDir dir;
    const std::string path = dir.File("prefs.key");
    auto made = SecretFile::ReadOrCreate(path, 32, Fresh);
    ASSERT_TRUE(made.value);

    // Too many open files: the key is there but cannot be opened right now.
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    // Only the soft limit is lowered, so it can be raised again without special rights.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // Opens descriptors until open fails, which leaves none for the key file.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    auto r = SecretFile::ReadOrCreate(path, 32, Fresh);
    // Descriptors and limit are restored before the checks, because the later Read needs a free
    // descriptor.
    for (int fd : held) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_FALSE(r.value);
    EXPECT_NE(r.error.find("cannot be read"), std::string::npos) << r.error;
    // The key is unchanged: a failed open must not be taken for a missing file and answered with a
    // new key, which would make everything sealed under the old one unreadable.
    EXPECT_EQ(*SecretFile::Read(path, 32).value, *made.value);

    // No permission (not testable as root, who may read anything).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        auto denied = SecretFile::ReadOrCreate(path, 32, Fresh);
        EXPECT_FALSE(denied.value);
        EXPECT_NE(denied.error.find("Permission denied"), std::string::npos) << denied.error;
        // Access is given back so that the next line can confirm the content survived the refusal.
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(*SecretFile::Read(path, 32).value, *made.value);
    }
}

TEST(SecretFile, WithoutRandomBytesNothingIsWritten) {
    TempDir dir;
    // An empty result from the maker stands for a random source that failed.
    auto r = SecretFile::ReadOrCreate(dir.File("device-id"), 33, [] { return Bytes{}; });
    EXPECT_FALSE(r.value);
    EXPECT_NE(r.error.find("no random bytes"), std::string::npos);
    // Neither a partial file nor a temporary one may remain, or a later start would find a file of
    // the wrong size.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(SecretFile, ProgramsStartingAtOnceAllEndWithTheKeyOnDisk) {
    // The outcome depends on how the threads interleave, so the race is run many times, each in a
    // new folder.
    for (int round = 0; round < 40; ++round) {
        TempDir dir;
        const std::string path = dir.File("prefs.key");
        constexpr int kStarters = 4;
        std::vector<std::optional<Bytes>> got(kStarters);
        std::vector<std::thread> threads;
        // Each thread writes only its own slot in a vector sized beforehand, so the results need
        // no lock.
        for (int i = 0; i < kStarters; ++i)
            threads.emplace_back([&, i] { got[static_cast<std::size_t>(i)] = SecretFile::ReadOrCreate(path, 32, Fresh).value; });
        for (auto& t : threads) t.join();
        const std::string disk = TempDir::ReadAll(path);
        for (const auto& g : got) {
            ASSERT_TRUE(g);
            // A starter that lost the race must return the winner's bytes. Returning its own fresh
            // key would leave it sealing values that no later start could open.
            EXPECT_EQ(std::string(g->begin(), g->end()), disk) << "round " << round;
        }
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"prefs.key"});
    }
}
