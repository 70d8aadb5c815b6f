/*
 * Checks the per-install identity, the opening of links and the choice of data folder against real
 * files in temporary folders. Most device tests take their options from one fixture, which points
 * every path into its own folder and records launches instead of starting a program. Identity
 * files are made on first use and read back later, so several devices opened on one folder share
 * them. The environment tests change variables of the whole process and put them back before they
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"
#include "platform/device/DataDir.h"
#include "platform/device/Device.h"

using namespace pellino::platform;

namespace {
struct DeviceFixture : ::testing::Test {
    TempDir dir;
    std::vector<std::vector<std::string>> launched;
    // Without an argument the fixture's own folder is used, so repeated calls describe the same
    // install.
    Device::Options Options(std::string dataDir = {}) {
        Device::Options o;
        o.dataDir = dataDir.empty() ? dir.Path() : dataDir;
        o.productNamePath = dir.File("product_name");
        // The launcher holds a pointer to the fixture, so a device built from these options must
        // not outlive the test. It reports success without starting anything.
        o.launcher = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        };
        return o;
    }
};

// Upper-case digits are rejected too, which pins the written form as well as the length.
bool IsHex32(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}
}  // namespace

TEST_F(DeviceFixture, DeviceIdIsRandomPerInstallAndKeptPrivately) {
    std::string error;
    auto a = Device::Open(Options(), error);
    ASSERT_TRUE(a) << error;
    // The second device finds the file made by the first, so equal ids prove the value was stored
    // and read back.
    auto b = Device::Open(Options(), error);
    ASSERT_TRUE(b) << error;
    EXPECT_TRUE(IsHex32(a->DeviceId())) << a->DeviceId();
    EXPECT_EQ(a->DeviceId(), b->DeviceId());
    struct stat st{};
    ASSERT_EQ(::stat(dir.File("device-id").c_str(), &st), 0);
    // The mask drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file ends in a newline that is not part of the id.
    EXPECT_EQ(TempDir::ReadAll(dir.File("device-id")), a->DeviceId() + "\n");

    // Another install on the same machine gets another id: nothing is derived from the machine.
    TempDir other;
    auto c = Device::Open(Options(other.Path()), error);
    ASSERT_TRUE(c) << error;
    EXPECT_NE(c->DeviceId(), a->DeviceId());
}

TEST_F(DeviceFixture, GuestCredentialIsASecondSecretNotTheDeviceId) {
    std::string error;
    auto a = Device::Open(Options(), error);
    ASSERT_TRUE(a) << error;
    EXPECT_TRUE(IsHex32(a->GuestCredential()));
    EXPECT_NE(a->GuestCredential(), a->DeviceId());
    // A device built directly reads the same stored secret as one made through Open.
    EXPECT_EQ(a->GuestCredential(), Device(Options()).GuestCredential());
    struct stat st{};
    ASSERT_EQ(::stat(dir.File("guest-secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Knowing the device id (which every request carries) says nothing about the credential.
    TempDir other;
    // The id is planted in a second folder without its secret. The device there adopts the id but
    // has to make its own credential, which would come out equal if it were derived from the id.
    TempDir::Write(other.File("device-id"), a->DeviceId() + "\n");
    ::chmod(other.File("device-id").c_str(), 0600);
    auto b = Device::Open(Options(other.Path()), error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->DeviceId(), a->DeviceId());
    EXPECT_NE(b->GuestCredential(), a->GuestCredential());
}

TEST_F(DeviceFixture, AnUnreadableIdStopsInsteadOfMakingANewOne) {
    struct Case {
        const char* file;
        std::string content;
    };
    // The rows fail for different reasons: characters that are not hex, hex that is too short, and
    // a secret wrong in both length and characters.
    for (const auto& c : {Case{"device-id", "not-hex-not-hex-not-hex-not-hex\n"}, Case{"device-id", "abc\n"},
                          Case{"guest-secret", std::string(33, 'z')}}) {
        SCOPED_TRACE(c.content);
        TempDir d;
        TempDir::Write(d.File(c.file), c.content);
        std::string error;
        EXPECT_FALSE(Device::Open(Options(d.Path()), error));
        // The message must name the file, so that a user knows which one to look at.
        EXPECT_NE(error.find(d.File(c.file)), std::string::npos) << error;
        // The content is left as it was, since replacing it would silently turn the install into a
        // new one.
        EXPECT_EQ(TempDir::ReadAll(d.File(c.file)), c.content);
        // The constructor cannot return nothing, so the same failure shows as an empty id together
        // with an error text.
        Device device(Options(d.Path()));
        EXPECT_TRUE(device.DeviceId().empty());
        EXPECT_FALSE(device.Error().empty());
    }
    std::string error;
    // The parent folders are missing too, and Open reports that instead of creating them.
    EXPECT_FALSE(Device::Open(Options(dir.File("no/such/folder")), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DeviceFixture, ModelFromProductNameOrUname) {
    TempDir::Write(dir.File("product_name"), "ThinkPad X1\n");
    EXPECT_EQ(Device(Options()).Model(), "ThinkPad X1");
    // With the file gone the model comes from another source that depends on the machine, so only
    // its not being empty is checked.
    std::filesystem::remove(dir.File("product_name"));
    EXPECT_FALSE(Device(Options()).Model().empty());
}

TEST_F(DeviceFixture, ReachabilityOverrideAndVibrationRecord) {
    Device d(Options());
    d.SetReachabilityOverride(false);
    EXPECT_FALSE(d.IsNetworkReachable());
    d.SetReachabilityOverride(true);
    EXPECT_TRUE(d.IsNetworkReachable());
    // Clearing the override brings back the real check. Its answer depends on the machine, so it
    // is not compared.
    d.SetReachabilityOverride(std::nullopt);
    (void)d.IsNetworkReachable();  // the real check runs without failing
    EXPECT_EQ(d.VibrationCount(), 0);
    d.Vibrate();
    d.Vibrate();
    EXPECT_EQ(d.VibrationCount(), 2);
}

TEST_F(DeviceFixture, OpenUrlPassesTheAddressAsOneArgumentToTheOpenerByPath) {
    Device d(Options());
    struct Case {
        std::string url;
        Device::Links allowed;
    };
    // The first address holds & and $(id), which a shell would act on; as a single argument they
    // arrive unchanged. Schemes and mail field names match in any case, but the address is handed
    // over as written.
    const std::vector<Case> good = {{"https://example.com/page?x=1&y=$(id)", Device::kWebPage},
                                    {"http://example.com", Device::kWebPage},
                                    {"HTTPS://EXAMPLE.COM/", Device::kSecureWebPage},
                                    {"mailto:help@example.com", Device::kMail},
                                    {"mailto:help@example.com?subject=Hi&body=Line%20one", Device::kMail},
                                    {"mailto:help@example.com?SUBJECT=Hi", Device::kMail},
                                    {"tel:+911234567890", Device::kPhone}};
    for (const auto& c : good) EXPECT_TRUE(d.OpenUrl(c.url, c.allowed)) << c.url;
    // A mismatch ends the test here, before the loop indexes the launches by position.
    ASSERT_EQ(launched.size(), good.size());
    for (std::size_t i = 0; i < good.size(); ++i)
        EXPECT_EQ(launched[i], (std::vector<std::string>{"/usr/bin/xdg-open", good[i].url}));
}

TEST_F(DeviceFixture, OpenUrlRefusesWhatThisLinkMayNotBe) {
    Device d(Options());
    // Rows using this allow every kind at once, so they are refused for their form and not for a
    // missing permission.
    const Device::Links any = Device::kWebPage | Device::kMail | Device::kPhone;
    struct Case {
        std::string url;
        Device::Links allowed;
    };
    // Names in a mail query are decoded before they are compared: %61 is the letter a, so
    // "%61ttach" is refused just like "attach". Other rows cover missing hosts or recipients,
    // blanks, line breaks and texts that begin with an option.
    const std::vector<Case> bad = {
        // Outside this call's list.
        {"http://store.example/app", Device::kSecureWebPage},
        {"mailto:help@example.com", Device::kWebPage},
        {"https://example.com", Device::kMail},
        {"tel:123", Device::kWebPage},
        // mailto with anything but subject and body.
        {"mailto:a@example.com?attach=/home/user/.local/share/pellino/prefs.key", any},
        {"mailto:a@example.com?subject=x&attach=~/.ssh/id_rsa", any},
        {"mailto:a@example.com?%61ttach=/etc/shadow", any},
        {"mailto:a@example.com?cc=b@example.com", any},
        {"mailto:?subject=x", any},
        // Never openable.
        {"", any}, {"file:///etc/passwd", any}, {"javascript:alert(1)", any}, {"example.com", any},
        {"ftp://x/y", any}, {"https://a b", any}, {"https://x\n--help", any}, {"http:", any}, {"http:/x", any},
        {"https:///path", any}, {"mailto:", any}, {"-e https://x", any}, {"; rm -rf ~", any},
        {"smb://host/share", any}, {"data:text/html,hi", any}};
    for (const auto& c : bad) EXPECT_FALSE(d.OpenUrl(c.url, c.allowed)) << c.url;
    // A false result alone would not show this: nothing may have been started on the way to the
    // refusal.
    EXPECT_TRUE(launched.empty());
}

TEST_F(DeviceFixture, TheOpenerRunsWithoutThePayloadKeyInItsEnvironment) {
    // A stand-in opener that records its arguments and environment.
    const std::string opener = dir.File("opener");
    const std::string out = dir.File("opened");
    // The script writes to a side file and renames it at the end, so once the final name exists
    // its content is complete.
    TempDir::Write(opener, "#!/bin/sh\n{ echo \"$@\"; env; } > \"" + out + ".part\"\nmv \"" + out + ".part\" \"" +
                               out + "\"\n");
    ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
    ::setenv("PELLINO_PAYLOAD_KEY", "0123456789abcdef0123456789abcdef", 1);
    ::setenv("PELLINO_OPENER_TEST_MARK", "x", 1);
    ::setenv("OPENER_TEST_KEPT", "kept", 1);
    auto o = Options();
    // Without a launcher the device starts the program at openerPath as a real process.
    o.launcher = nullptr;
    o.openerPath = opener;
    bool started = false;
    {
        Device d(o);
        started = d.OpenUrl("https://example.com/a", Device::kWebPage);
    }
    ::unsetenv("PELLINO_PAYLOAD_KEY");
    ::unsetenv("PELLINO_OPENER_TEST_MARK");
    ::unsetenv("OPENER_TEST_KEPT");
    // This comes after the variables are removed, so a failure here does not leave them set for
    // later tests.
    ASSERT_TRUE(started);
    // The opener runs on its own, so the test polls every 10 ms and gives up after about 10 s.
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i) ::usleep(10000);
    const std::string seen = TempDir::ReadAll(out);
    // The first line is the script's arguments joined by blanks, so an exact match shows that the
    // address was the only one.
    EXPECT_EQ(seen.rfind("https://example.com/a\n", 0), 0u) << seen;
    // This guards the next two checks, which an empty environment would also pass.
    EXPECT_NE(seen.find("OPENER_TEST_KEPT=kept"), std::string::npos);
    EXPECT_EQ(seen.find("PELLINO_"), std::string::npos) << seen;
    // The key's value is searched for as well, in case it were passed on under another name.
    EXPECT_EQ(seen.find("0123456789abcdef"), std::string::npos);
}

TEST(DataDir, OverrideIsCreatedWithPrivateMode) {
    TempDir dir;
    // None of the three levels exists yet, so the call has to create the whole chain.
    auto p = DataDir::Resolve(dir.File("a/b/c"));
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, dir.File("a/b/c"));
    struct stat st{};
    ASSERT_EQ(::stat(p->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The cache is a subfolder of the same override and not a separate location.
    auto cache = DataDir::ResolveCache(dir.File("a/b/c"));
    ASSERT_TRUE(cache);
    EXPECT_EQ(*cache, dir.File("a/b/c/cache"));
}

TEST(DataDir, XdgDataHomeIsUsedWhenAbsolute) {
    TempDir dir;
    // The values are copied into strings, because a pointer from getenv may not survive the setenv
    // calls below.
    std::string old = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", dir.File("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(DataDir::Resolve(std::nullopt), dir.Path() + "/pellino");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative path is ignored and the folder under HOME is used instead.
    EXPECT_EQ(DataDir::Resolve(std::nullopt), dir.File("home") + "/.local/share/pellino");
    ::setenv("HOME", oldHome.c_str(), 1);
    // An empty copy stands for a variable that was not set, so it is removed rather than set to
    // nothing.
    if (old.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", old.c_str(), 1);
}

TEST(DataDir, AnExistingFolderIsUsedOnlyWhenItIsOursAndPrivate) {
    TempDir dir;
    const std::string data = dir.File("data");
    // The mode given to mkdir is reduced by the process's umask, so it is set again explicitly
    // before the check.
    ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
    ::chmod(data.c_str(), 0755);
    std::string error;
    EXPECT_EQ(DataDir::Resolve(data, &error), data) << error;  // readable by others is fine

    // These cover write access for both group and others, for the group alone and for others
    // alone; one of them is enough for a refusal.
    for (mode_t mode : {0777u, 0775u, 0757u}) {
        ASSERT_EQ(::chmod(data.c_str(), mode), 0);
        error.clear();
        EXPECT_FALSE(DataDir::Resolve(data, &error)) << std::oct << mode;
        EXPECT_NE(error.find("can be written by other users"), std::string::npos) << error;
        // The message gives the command that repairs the folder, with its path.
        EXPECT_NE(error.find("chmod 700 " + data), std::string::npos) << error;
        struct stat st{};
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);  // reported, not changed behind the user's back
    }
    // The mode is made private again, so the refusal further down can only come from the owner.
    ASSERT_EQ(::chmod(data.c_str(), 0700), 0);
    TempDir::Write(dir.File("file"), "x");
    EXPECT_FALSE(DataDir::Resolve(dir.File("file"), &error));
    EXPECT_FALSE(error.empty());
    // Giving a folder to another user needs root, so this part is skipped for ordinary users.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(data.c_str(), 1, 1), 0);
        EXPECT_FALSE(DataDir::Resolve(data, &error));
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
        // The cache folder under it is checked the same way.
        ASSERT_EQ(::chown(data.c_str(), 0, 0), 0);
        // The data folder is back with its owner and only the cache belongs to someone else, so
        // the error must come from the cache check.
        ASSERT_EQ(::mkdir((data + "/cache").c_str(), 0700), 0);
        ASSERT_EQ(::chown((data + "/cache").c_str(), 1, 1), 0);
        EXPECT_FALSE(DataDir::ResolveCache(data, &error));
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    }
}
