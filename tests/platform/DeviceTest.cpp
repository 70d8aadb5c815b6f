#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "platform/device/DataDir.h"
#include "platform/device/Device.h"

using namespace pellino::platform;

namespace {
struct DeviceFixture : ::testing::Test {
    TempDir dir;
    std::vector<std::vector<std::string>> launched;
    Device::Options Options(std::vector<std::string> machineIds) {
        Device::Options o;
        o.dataDir = dir.Path();
        o.machineIdPaths = std::move(machineIds);
        o.productNamePath = dir.File("product_name");
        o.launcher = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        };
        return o;
    }
};
}  // namespace

TEST_F(DeviceFixture, DeviceIdIsStableAndNeverTheRawMachineId) {
    const std::string raw = "0123456789abcdef0123456789abcdef";
    TempDir::Write(dir.File("machine-id"), raw + "\n");
    Device a(Options({dir.File("missing"), dir.File("machine-id")}));
    Device b(Options({dir.File("machine-id")}));
    EXPECT_EQ(a.DeviceId(), b.DeviceId());
    EXPECT_EQ(a.DeviceId().size(), 32u);
    EXPECT_NE(a.DeviceId(), raw);
    EXPECT_EQ(a.DeviceId().find(raw.substr(0, 8)), std::string::npos);

    TempDir::Write(dir.File("machine-id2"), "fedcba9876543210fedcba9876543210\n");
    Device c(Options({dir.File("machine-id2")}));
    EXPECT_NE(c.DeviceId(), a.DeviceId());
}

TEST_F(DeviceFixture, WithoutMachineIdARandomIdIsKeptInTheDataFolder) {
    Device a(Options({dir.File("none")}));
    Device b(Options({dir.File("none")}));
    EXPECT_EQ(a.DeviceId().size(), 32u);
    EXPECT_EQ(a.DeviceId(), b.DeviceId());
    struct stat st{};
    ASSERT_EQ(::stat(dir.File("device-id").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DeviceFixture, ModelFromProductNameOrUname) {
    TempDir::Write(dir.File("product_name"), "ThinkPad X1\n");
    EXPECT_EQ(Device(Options({})).Model(), "ThinkPad X1");
    std::filesystem::remove(dir.File("product_name"));
    EXPECT_FALSE(Device(Options({})).Model().empty());
}

TEST_F(DeviceFixture, ReachabilityOverrideAndVibrationRecord) {
    Device d(Options({}));
    d.SetReachabilityOverride(false);
    EXPECT_FALSE(d.IsNetworkReachable());
    d.SetReachabilityOverride(true);
    EXPECT_TRUE(d.IsNetworkReachable());
    d.SetReachabilityOverride(std::nullopt);
    (void)d.IsNetworkReachable();  // the real check runs without failing
    EXPECT_EQ(d.VibrationCount(), 0);
    d.Vibrate();
    d.Vibrate();
    EXPECT_EQ(d.VibrationCount(), 2);
}

TEST_F(DeviceFixture, OpenUrlPassesTheAddressAsOneArgument) {
    Device d(Options({}));
    const std::vector<std::string> good = {
        "https://example.com/page?x=1&y=$(id)", "http://example.com", "HTTPS://EXAMPLE.COM/",
        "mailto:help@example.com", "tel:+911234567890"};
    for (const auto& url : good) EXPECT_TRUE(d.OpenUrl(url)) << url;
    ASSERT_EQ(launched.size(), good.size());
    for (std::size_t i = 0; i < good.size(); ++i)
        EXPECT_EQ(launched[i], (std::vector<std::string>{"xdg-open", good[i]}));
}

TEST_F(DeviceFixture, OpenUrlRefusesOtherSchemesAndControlCharacters) {
    Device d(Options({}));
    for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "example.com", "ftp://x/y",
                            "https://a b", "https://x\n--help", "http:", "http:/x", "https:///path", "mailto:",
                            "-e https://x", "; rm -rf ~", "smb://host/share", "data:text/html,hi"})
        EXPECT_FALSE(d.OpenUrl(url)) << url;
    EXPECT_TRUE(launched.empty());
}

TEST(DataDir, OverrideIsCreatedWithPrivateMode) {
    TempDir dir;
    auto p = DataDir::Resolve(dir.File("a/b/c"));
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, dir.File("a/b/c"));
    struct stat st{};
    ASSERT_EQ(::stat(p->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    auto cache = DataDir::ResolveCache(dir.File("a/b/c"));
    ASSERT_TRUE(cache);
    EXPECT_EQ(*cache, dir.File("a/b/c/cache"));
}

TEST(DataDir, XdgDataHomeIsUsedWhenAbsolute) {
    TempDir dir;
    std::string old = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", dir.File("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(DataDir::Resolve(std::nullopt), dir.Path() + "/pellino");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(DataDir::Resolve(std::nullopt), dir.File("home") + "/.local/share/pellino");
    ::setenv("HOME", oldHome.c_str(), 1);
    if (old.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", old.c_str(), 1);
}
