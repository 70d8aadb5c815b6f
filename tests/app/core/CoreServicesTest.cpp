#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "app/Constant.h"
#include "app/CoreServices.h"
#include "app/GoogleAdsManager.h"

using namespace pellino::app;

TEST(CoreServices, OpensEverythingUnderTheDataFolderAndKeepsValuesAcrossRuns) {
    TempDir dir;
    std::string error;
    {
        auto core = CoreServices::Open(dir.File("data"), error);
        ASSERT_TRUE(core) << error;
        EXPECT_TRUE(PreferenceManager::HasInstance());
        PreferenceManager::ResetOnSplash();
        PreferenceManager::SaveLoginCred(LoginReqModel{"9876543210", std::nullopt, "Run-Pin-5521", std::nullopt, std::nullopt});
        struct stat st{};
        ASSERT_EQ(::stat(dir.File("data/secret.key").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(core->device->DeviceId().empty());
        EXPECT_EQ(core->cacheDir, dir.File("data/cache"));
    }
    EXPECT_FALSE(PreferenceManager::HasInstance());
    std::string bytes = TempDir::ReadAll(dir.File("data/prefs.db")) + TempDir::ReadAll(dir.File("data/prefs.db-wal"));
    EXPECT_EQ(bytes.find("Run-Pin-5521"), std::string::npos);
    auto core = CoreServices::Open(dir.File("data"), error);
    ASSERT_TRUE(core) << error;
    EXPECT_EQ(PreferenceManager::GetLoginCred()->Pin, "Run-Pin-5521");
    EXPECT_TRUE(PreferenceManager::GetDefaultSetting());
}

TEST(CoreServices, UnusableDataFolderIsAnError) {
    TempDir dir;
    TempDir::Write(dir.File("file"), "x");
    std::string error;
    EXPECT_FALSE(CoreServices::Open(dir.File("file/sub"), error));
    EXPECT_FALSE(error.empty());
}

namespace {
struct FakeAdService : IAdvertService {
    std::vector<std::string> calls;
    void LoadRewardedVideo(const std::string& unit) override { calls.push_back("load " + unit); }
    void ShowRewardedVideo() override { calls.push_back("show"); }
};
}  // namespace

TEST(GoogleAdsManager, WatchedVideoReportsTrueThenFalse) {
    FakeAdService service;
    std::vector<std::pair<float, std::function<void()>>> delayed;
    int loaderHidden = 0;
    GoogleAdsManager ads("unit-7", {&service, [&](float s, std::function<void()> f) { delayed.push_back({s, f}); },
                                    [&] { ++loaderHidden; }});
    std::vector<bool> answers;
    ads.ShowAd([&](bool b) { answers.push_back(b); });
    EXPECT_EQ(service.calls, (std::vector<std::string>{"load unit-7"}));
    ads.OnAdLoaded();
    EXPECT_EQ(service.calls.back(), "show");
    ads.OnAdOpening();
    ads.OnAdStarted();
    ads.OnUserEarnedReward();
    ads.OnAdClosed();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_FLOAT_EQ(delayed[0].first, 5.0f);
    delayed[0].second();
    EXPECT_EQ(loaderHidden, 1);
}

TEST(GoogleAdsManager, FailedLoadReportsNothingButTheLoaderStillHides) {
    FakeAdService service;
    std::function<void()> hide;
    int loaderHidden = 0;
    GoogleAdsManager ads("u", {&service, [&](float, std::function<void()> f) { hide = f; }, [&] { ++loaderHidden; }});
    int answers = 0;
    ads.ShowAd([&](bool) { ++answers; });
    ads.OnAdFailedToLoad("no fill");
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(hide);
    hide();
    EXPECT_EQ(loaderHidden, 1);
    ads.OnAdLeavingApplication();
    EXPECT_EQ(answers, 1);
}
