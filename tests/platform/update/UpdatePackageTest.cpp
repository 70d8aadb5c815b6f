/*
 * Covers the steps from a downloaded package to its installation: the check of signature, key and
 * Debian contents, the telling of how this copy was installed, and the start of the installer
 * command. CheckUpdatePackage answers with text, empty for an accepted package and otherwise the
 * reason, so the refusal cases look for a part of that reason. Each test works on real files in
 * its own temporary directory, and the installer is a real shell script.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/update/UpdatePackage.h"
#include "support/SignedPackage.h"
#include "support/TempDir.h"

using namespace pellino::platform::update;
using pellino::test::ReleaseKey;
using pellino::test::SignedPackage;
namespace fs = std::filesystem;

namespace {

std::string Base64(const std::string& raw) {
    // EVP_EncodeBlock writes four characters for every started group of three bytes and then a
    // NUL, hence the extra byte. A 64-byte signature needs 4 * ((64 + 2) / 3) + 1 = 89 bytes; the
    // resize below cuts the NUL off again and leaves 88.
    std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

struct UpdatePackageFixture : ::testing::Test {
    // Has to stay above signedPackage: members are built in the order of declaration, and the
    // package is made from this directory's path.
    TempDir dir;
    SignedPackage signedPackage{dir.Path()};
};

}  // namespace

TEST_F(UpdatePackageFixture, GoodPackageIsAcceptedWithEitherKeyAndSignatureForm) {
    const auto& key = signedPackage.key;
    const auto& sig = signedPackage.signature;
    // The signature as the raw file or as Base64 text with a line end; the key as Base64 or PEM.
    EXPECT_EQ(CheckUpdatePackage(signedPackage.package, sig, key.PublicBase64()), "");
    EXPECT_EQ(CheckUpdatePackage(signedPackage.package, Base64(sig) + "\n", key.PublicBase64() + "\n"), "");
    EXPECT_EQ(CheckUpdatePackage(signedPackage.package, sig, key.PublicPem()), "");
}

TEST_F(UpdatePackageFixture, PackagesThatAreNotOursAreRefused) {
    const std::string key = signedPackage.key.PublicBase64();
    const std::string data = ReleaseKey::ReadFile(signedPackage.package);

    std::string flipped = signedPackage.signature;
    // Changes one bit and keeps the length, so the refusal comes from verifying the signature and
    // not from its size.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x01);

    ReleaseKey stranger;
    fs::path altered = dir.File("altered.deb");
    std::string alteredData = data;
    alteredData[alteredData.size() / 2] = static_cast<char>(alteredData[alteredData.size() / 2] ^ 0x40);
    TempDir::Write(altered, alteredData);

    // This package comes with its own key, and its case below passes that key, so the signature
    // fits and only the package name is left to refuse.
    SignedPackage otherName(dir.Path(), "pellino-extras");
    // Signed by the right key but not a Debian package, or a Debian package cut short.
    fs::path notDeb = dir.File("not-a-deb.deb");
    TempDir::Write(notDeb, "#!/bin/sh\necho hello\n");
    fs::path truncated = dir.File("truncated.deb");
    // The first 200 bytes still pass as the start of a Debian package; the expected reason is the
    // unreadable control file, not the file type. It is signed after the cut, so the signature
    // does not stop it earlier.
    TempDir::Write(truncated, data.substr(0, 200));

    struct Case {
        const char* what;
        fs::path package;
        std::string signature;
        std::string publicKey;
        const char* expected;  // a part of the reason
    };
    const Case cases[] = {
        {"bad signature", signedPackage.package, flipped, key, "not signed with the release key"},
        {"signed by another key", signedPackage.package, stranger.SignFile(signedPackage.package), key,
         "not signed with the release key"},
        {"file changed after signing", altered, signedPackage.signature, key, "not signed with the release key"},
        {"signature of the wrong size", signedPackage.package, signedPackage.signature.substr(0, 63), key,
         "not an Ed25519 signature"},
        {"no release key configured", signedPackage.package, signedPackage.signature, "", "no release public key"},
        {"key that is not a key", signedPackage.package, signedPackage.signature, "bm90IGEga2V5", "neither a PEM"},
        {"another package's name", otherName.package, otherName.key.SignFile(otherName.package),
         otherName.key.PublicBase64(), "\"pellino-extras\", not a pellino package"},
        {"not a Debian package", notDeb, signedPackage.key.SignFile(notDeb), key, "not a Debian package"},
        {"truncated package", truncated, signedPackage.key.SignFile(truncated), key, "control file cannot be read"},
        {"missing file", dir.File("gone.deb"), signedPackage.signature, key, "cannot be read"},
    };
    for (const auto& c : cases) {
        std::string reason = CheckUpdatePackage(c.package, c.signature, c.publicKey);
        // An accepted package gives an empty reason, in which no expected text can be found, so a
        // case that wrongly passes fails here too.
        EXPECT_NE(reason.find(c.expected), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(InstallKindTest, ToldFromThePackageDatabaseAndTheLayout) {
    TempDir dir;
    fs::path prefix = fs::path(dir.Path()) / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/pellino/assets");
    fs::path binary = prefix / "bin/pellino";
    TempDir::Write(binary, "");
    fs::path info = fs::path(dir.Path()) / "info";
    fs::create_directories(info);

    // The info folder is still empty, so no package claims the binary, and the share/pellino
    // folder beside bin makes it Direct instead of Development.
    EXPECT_EQ(DetectInstallKind(binary, info), InstallKind::Direct);
    // Another package listing a binary of the same name does not make this copy a packaged one.
    TempDir::Write(info / "pellino-tools.list", binary.string() + "\n");
    EXPECT_EQ(DetectInstallKind(binary, info), InstallKind::Direct);

    // The package lists the binary by a path through a link (as /bin is a link to /usr/bin).
    fs::create_directory_symlink(prefix / "bin", fs::path(dir.Path()) / "bin");
    // The list names bin/pellino while the question is about usr/bin/pellino, so comparing the
    // paths as text would miss the match. The list's own name carries an architecture, and
    // "pellino:amd64" must still count as pellino, unlike "pellino-tools" above.
    TempDir::Write(info / "pellino:amd64.list",
                   "/.\n/usr\n" + (fs::path(dir.Path()) / "bin/pellino").string() + "\n/usr/share/pellino\n");
    EXPECT_EQ(DetectInstallKind(binary, info), InstallKind::DistributionPackage);

    // A build tree: no share/pellino beside the binary's folder.
    fs::path buildBinary = fs::path(dir.Path()) / "build/src/main/pellino";
    fs::create_directories(buildBinary.parent_path());
    TempDir::Write(buildBinary, "");
    // Both lists are still in the info folder, but neither names this path.
    EXPECT_EQ(DetectInstallKind(buildBinary, info), InstallKind::Development);
    EXPECT_EQ(InstallKindName(InstallKind::DistributionPackage), "distribution-package");
    EXPECT_EQ(InstallKindName(InstallKind::Direct), "direct");
}

TEST(HandToInstallerTest, RunsTheConfiguredCommandWithThePackageLast) {
    TempDir dir;
    fs::path package = dir.File("pellino_9.9_all.deb");
    TempDir::Write(package, "package");
    fs::path seen = dir.File("seen");
    // An installer that records its arguments; a name with a space and a quote reaches it unchanged.
    fs::path installer = dir.File("installer");
    // The script writes under a .tmp name and renames the file when done, so the wait below, which
    // looks for the final name, cannot read half-written output.
    TempDir::Write(installer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + seen.string() + ".tmp\"\nmv \"" +
                                  seen.string() + ".tmp\" \"" + seen.string() + "\"\n");
    fs::permissions(installer, fs::perms(0700));

    std::string error;
    ASSERT_TRUE(HandToInstaller(package, {installer.string(), "--mode", "a b'c"}, error)) << error;
    // The installer runs as a process of its own and may still be working when the call returns,
    // so its output is polled for, up to 20 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(seen) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // printf repeats its format for each argument, giving one line apiece. Seeing "a b'c" whole on
    // one line shows that no shell split or unquoted it on the way.
    EXPECT_EQ(TempDir::ReadAll(seen), "--mode\na b'c\n" + package.string() + "\n");

    struct Case {
        std::vector<std::string> command;
        fs::path package;
        const char* expected;
    };
    // Each case breaks one thing only: a relative command, an installer that does not exist, and a
    // missing package with an installer that works.
    const Case refused[] = {
        {{"installer"}, package, "absolute path"},
        {{dir.File("no-such-installer")}, package, "could not be started"},
        {{installer.string()}, dir.File("missing.deb"), "is not there"},
    };
    for (const auto& c : refused) {
        // Cleared so that the reason left by the case before cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(HandToInstaller(c.package, c.command, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
