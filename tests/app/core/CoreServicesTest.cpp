/*
 * Checks how the program's services start on a data folder, and how rewarded adverts report back.
 * The start-up tests open a folder, close it by destroying the returned object and open it again,
 * so they see what survives a run, which permissions new files get and how a spoiled folder is
 * refused. PreferenceManager is reached through static calls that need an open CoreServices behind
 * them. The advert tests feed events to the manager by hand and run its delayed work themselves,
 * so nothing waits on a clock.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/TempDir.h"
#include "app/Constant.h"
#include "app/CoreServices.h"
#include "app/GoogleAdsManager.h"
#include "platform/device/ProcessGuard.h"

using namespace pellino::app;

TEST(CoreServices, OpensEverythingUnderTheDataFolderAndKeepsValuesAcrossRuns) {
    TempDir dir;
    std::string error;
    {
        // The inner scope is the first run. Leaving it destroys core, which also takes away the
        // preference manager checked below.
        auto core = CoreServices::Open(dir.File("data"), error);
        ASSERT_TRUE(core) << error;
        EXPECT_TRUE(PreferenceManager::HasInstance());
        PreferenceManager::ResetOnSplash();
        PreferenceManager::SaveLoginCred(LoginReqModel{"9876543210", std::nullopt, "Run-Pin-5521", std::nullopt, std::nullopt});
        struct stat st{};
        ASSERT_EQ(::stat(dir.File("data/prefs.key").c_str(), &st), 0);
        // Masking with 0777 leaves only the permission bits, without the file type that st_mode
        // also holds: the owner may read and write, and others have no access.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(core->device->DeviceId().empty());
        EXPECT_EQ(core->cacheDir, dir.File("data/cache"));
    }
    EXPECT_FALSE(PreferenceManager::HasInstance());
    // The -wal side file is searched too, as recent writes can stay there before they move into
    // the main database file. The PIN must not be readable in either.
    std::string bytes = TempDir::ReadAll(dir.File("data/prefs.db")) + TempDir::ReadAll(dir.File("data/prefs.db-wal"));
    EXPECT_EQ(bytes.find("Run-Pin-5521"), std::string::npos);
    auto core = CoreServices::Open(dir.File("data"), error);
    ASSERT_TRUE(core) << error;
    EXPECT_EQ(PreferenceManager::GetLoginCred()->Pin, "Run-Pin-5521");
    EXPECT_TRUE(PreferenceManager::GetDefaultSetting());
}

TEST(CoreServices, FirstStartWritesTheDefaultsWhateverTheFirstScene) {
    // No splash runs here (a game started from the command line): the sound is still on.
    TempDir dir;
    std::string error;
    auto core = CoreServices::Open(dir.File("data"), error);
    ASSERT_TRUE(core) << error;
    EXPECT_TRUE(PreferenceManager::GetDefaultSetting());
    EXPECT_TRUE(PreferenceManager::GetAudioStatus());
    EXPECT_TRUE(PreferenceManager::GetVibrationStatus());
    EXPECT_TRUE(PreferenceManager::GetChatStatus());
    EXPECT_TRUE(PreferenceManager::GetEmojiStatus());
    EXPECT_EQ(PreferenceManager::GetGame(), Game::LUDO);
    // A later start keeps what the user chose.
    PreferenceManager::SetAudioStatus(EnableStatus::DISABLE);
    // Closes the first run before the second opens the same folder. Assigning directly would have
    // both open at once.
    core.reset();
    core = CoreServices::Open(dir.File("data"), error);
    ASSERT_TRUE(core) << error;
    EXPECT_FALSE(PreferenceManager::GetAudioStatus());
}

TEST(CoreServices, NewFilesArePrivateAndCoreDumpsAreOff) {
    TempDir dir;
    std::string error;
    auto core = CoreServices::Open(dir.File("data"), error);
    ASSERT_TRUE(core) << error;
    for (const char* name : {"prefs.key", "prefs.db", "device-id", "guest-secret"}) {
        struct stat st{};
        ASSERT_EQ(::stat(dir.File(std::string("data/") + name).c_str(), &st), 0) << name;
        // The mask 077 picks out the bits for group and others, so the owner's bits may differ
        // from file to file.
        EXPECT_EQ(st.st_mode & 077, 0u) << name;
    }
    // Whatever else the program writes (pictures, logs, the database's side files).
    const std::string other = dir.File("data/any-new-file");
    // Asks for 0666, yet the file ends up as 0600, because the process's mask clears the 077 bits.
    // O_EXCL makes the call fail if the file exists, so the mode is sure to come from this call.
    int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st{};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#ifndef PELLINO_KEEP_CORE_DUMPS
    EXPECT_TRUE(pellino::platform::ProcessGuard::CoreDumpsOff());
#endif
}

TEST(CoreServices, AnythingThatCannotBeTrustedStopsStartUpWithAReasonAndIsLeftAlone) {
    // Each row spoils one thing in a folder that a good run has made. All the words in says must
    // appear in the error, such as "5 bytes" for a key file overwritten with "short", so the user
    // learns what is wrong.
    struct Case {
        const char* name;
        std::function<void(const std::string& data)> spoil;
        std::vector<const char*> says;
        const char* untouched;  // a file that must keep its bytes
    };
    const std::vector<Case> cases = {
        {"data folder that others may write", [](const std::string& d) { ::chmod(d.c_str(), 0777); },
         {"can be written by other users", "chmod 700"}, "prefs.key"},
        {"key file of the wrong size", [](const std::string& d) { TempDir::Write(d + "/prefs.key", "short"); },
         {"preferences key", "5 bytes", "left as it is"}, "prefs.key"},
        {"key file replaced by a link",
         [](const std::string& d) {
             // A symbolic link cannot be made over an existing name, so the real key file has to
             // go first.
             std::filesystem::remove(d + "/prefs.key");
             ASSERT_EQ(::symlink("/etc/hostname", (d + "/prefs.key").c_str()), 0);
         },
         {"symbolic link"}, "prefs.db"},
        {"damaged database", [](const std::string& d) { TempDir::Write(d + "/prefs.db", std::string(8192, 'x')); },
         {"is damaged", "mv ", "--data-dir"}, "prefs.db"},
        {"unreadable device id", [](const std::string& d) { TempDir::Write(d + "/device-id", "garbage\n"); },
         {"device id", "device-id"}, "device-id"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = dir.File("data");
        std::string error;
        {
            // Makes a complete, valid folder and closes it, so the spoiled part is the only reason
            // for the next start to fail.
            auto core = CoreServices::Open(data, error);
            ASSERT_TRUE(core) << error;
            PreferenceManager::SaveLoginCred(LoginReqModel{"9876543210", std::nullopt, "Pin-1", std::nullopt, std::nullopt});
        }
        c.spoil(data);
        // Read after the spoiling, so the comparison below shows that a refused start neither
        // repairs nor overwrites what it found.
        const std::string kept = TempDir::ReadAll(data + "/" + c.untouched);
        error.clear();
        EXPECT_FALSE(CoreServices::Open(data, error));
        // A start that fails halfway must not leave a preference manager behind for other code to
        // find.
        EXPECT_FALSE(PreferenceManager::HasInstance());
        for (const char* words : c.says) EXPECT_NE(error.find(words), std::string::npos) << error;
        EXPECT_EQ(TempDir::ReadAll(data + "/" + c.untouched), kept);
    }
    TempDir dir;
    // A plain file stands where the parent folder should be, so the data folder cannot be created.
    TempDir::Write(dir.File("file"), "x");
    std::string error;
    EXPECT_FALSE(CoreServices::Open(dir.File("file/sub"), error));
    EXPECT_FALSE(error.empty());
}

namespace {
// Logs calls in order and never answers by itself, so the tests decide which advert events happen
// and when.
struct FakeAdService : IAdvertService {
    std::vector<std::string> calls;
    void LoadRewardedVideo(const std::string& unit) override { calls.push_back("load " + unit); }
    void ShowRewardedVideo() override { calls.push_back("show"); }
};
}  // namespace

TEST(GoogleAdsManager, WatchedVideoReportsTrueThenFalse) {
    FakeAdService service;
    // Keeps each delayed task with its delay in seconds instead of waiting for it.
    std::vector<std::pair<float, std::function<void()>>> delayed;
    int loaderHidden = 0;
    GoogleAdsManager ads("unit-7", {&service, [&](float s, std::function<void()> f) { delayed.push_back({s, f}); },
                                    [&] { ++loaderHidden; }});
    std::vector<bool> answers;
    ads.ShowAd([&](bool b) { answers.push_back(b); });
    EXPECT_EQ(service.calls, (std::vector<std::string>{"load unit-7"}));
    // ShowAd only starts the loading. The video is shown once the service reports that it has
    // loaded.
    ads.OnAdLoaded();
    EXPECT_EQ(service.calls.back(), "show");
    ads.OnAdOpening();
    ads.OnAdStarted();
    ads.OnUserEarnedReward();
    ads.OnAdClosed();
    // The false comes after the true, so a caller that looked only at the last answer would miss
    // the reward.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_FLOAT_EQ(delayed[0].first, 5.0f);
    // Running the stored task stands in for the five seconds passing, and only then is the loader
    // hidden.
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
    // Calling an empty std::function throws, so the test stops here if no hide task was scheduled.
    ASSERT_TRUE(hide);
    hide();
    EXPECT_EQ(loaderHidden, 1);
    // Leaving the application does produce an answer, unlike the failed load before it.
    ads.OnAdLeavingApplication();
    EXPECT_EQ(answers, 1);
}
