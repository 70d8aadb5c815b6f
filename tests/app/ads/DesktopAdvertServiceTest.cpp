// The desktop advert service behind GoogleAdsManager: what the caller hears, in which order
// and at which moment of game time, with the test advert driven through real input.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "app/ApplicationManager.h"
#include "app/GoogleAdsManager.h"
#include "app/ads/DesktopAdvertService.h"
#include "app/ads/TestAdvertController.h"
#include "app/dialogs/ExitGameDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "engine/Scheduler.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "platform/device/Device.h"

namespace pellino::testing {
namespace {

using app::DesktopAdvertService;
using app::GoogleAdsManager;
using app::TestAdvertController;

// A little slack around each due time: frames are 1/60 s, calls fire at their exact time.
constexpr double Eps = 0.01;

// Runs the service, the manager and the overlay against the scene tree in game time. Show sends a
// request through the manager, the service answers with events, and each event is logged before it
// goes on to the manager, whose answers to the caller land in seen. So log holds what the service
// reported and seen what the caller heard. A test calls Make before Show, then moves time with
// h->Advance.
class AdvertTest : public DialogFixture {
protected:
    AdvertTest() : DialogFixture([](engine::TypeRegistry& r) { app::RegisterAdTypes(r); }) {}

    void SetUp() override {
        DialogFixture::SetUp();
        // An ASSERT leaves only the function it stands in, so a fatal failure in the base SetUp
        // still returns here. Without this check the next line would use h although its setup had
        // failed.
        if (HasFatalFailure()) return;
        h->Scenes().SetDrawEnabled(false);  // timings only; nothing here needs pixels
        platform::Device::Options o;
        o.dataDir = deviceDir.Path();
        o.launcher = [](const std::vector<std::string>&) { return false; };
        std::string problem;
        device = platform::Device::Open(std::move(o), problem);
        ASSERT_NE(device, nullptr) << problem;
        ASSERT_FALSE(device->DeviceId().empty());
        // Fixes the network state, so loads do not depend on the machine that runs the tests.
        // Cases that need a missing network override it again.
        device->SetReachabilityOverride(true);
    }

    void TearDown() override {
        // The manager holds a bare pointer to the service, so it goes first.
        ads.reset();
        service.reset();
    }

    // Service and manager wired as the composition root does, with every notification recorded.
    void Make(DesktopAdvertService::Options options = {}, std::string unit = "unit-desktop") {
        ads.reset();  // one manager at a time
        // The new service is built before the assignment destroys the old one. The old manager is
        // already gone by then, so nothing is left pointing at the old service.
        service = std::make_unique<DesktopAdvertService>(h->Scenes(), device.get(), options);
        GoogleAdsManager::Services s;
        s.service = service.get();
        // The timeout runs on the engine's scheduler, so h->Advance reaches it without any real
        // waiting.
        s.invokeAfter = [](float seconds, std::function<void()> fn) {
            engine::Scheduler::Instance().Invoke({}, "AdsLoaderTimeout", seconds, std::move(fn));
        };
        s.hideLoader = [this] { manager->HideLoader(); };
        ads = std::make_unique<GoogleAdsManager>(std::move(unit), std::move(s));
        // The handlers are made for this manager, so this has to follow its construction. The
        // recording handlers below wrap them and keep their own copies.
        auto forward = DesktopAdvertService::EventsFor(*ads);
        DesktopAdvertService::Events e;
        // Each handler logs first and forwards second. If the forwarded call sets off another
        // event before it returns, that one is logged after its cause, and the log keeps the true
        // order.
        e.loaded = [this, f = forward.loaded] { log.push_back("loaded"); f(); };
        e.failedToLoad = [this, f = forward.failedToLoad](const std::string& err) { log.push_back("failed:" + err); f(err); };
        e.opening = [this, f = forward.opening] { log.push_back("opening"); f(); };
        e.started = [this, f = forward.started] { log.push_back("started"); f(); };
        e.rewarded = [this, f = forward.rewarded] { log.push_back("rewarded"); f(); };
        e.closed = [this, f = forward.closed] { log.push_back("closed"); f(); };
        service->SetEvents(std::move(e));
    }

    // Puts the loader up and asks for an advert. The callback can run twice for one request: true
    // when the reward is earned, false when the advert closes. A full view therefore leaves {true,
    // false} in seen, and a skipped one {false}.
    void Show() {
        manager->ShowLoader("");
        ads->ShowAd([this](bool earned) { seen.push_back(earned); });
    }

    // Counts overlays in the scene tree instead of asking the service, so it also finds one the
    // service has let go of and still works after service.reset().
    size_t OverlayCount() const {
        return h->Scenes().PersistentRoot().FindAllOfType<TestAdvertController>().size();
    }
    // Needs a live service; tests that reset it use OverlayCount instead.
    TestAdvertController* Overlay() const { return service->Overlay(); }

    // Members are destroyed in reverse order: manager, service, device, then the directory holding
    // the device's data. Keep this order, since each one uses something declared above it.
    TempDir deviceDir;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<DesktopAdvertService> service;
    std::unique_ptr<GoogleAdsManager> ads;
    std::vector<std::string> log;
    std::vector<bool> seen;
};

using Log = std::vector<std::string>;

TEST_F(AdvertTest, FullViewReportsRewardThenCloseAtTheirMoments) {
    Make();
    Show();
    h->Advance(0.8 - Eps);
    EXPECT_TRUE(log.empty()) << "still loading";
    EXPECT_EQ(OverlayCount(), 0u);

    // Steps over the due time: 0.79 s becomes 0.81 s, so the advert that started at 0.80 s has now
    // run for 0.01 s. The later steps count from there.
    h->Advance(2 * Eps);
    EXPECT_EQ(log, (Log{"loaded", "opening", "started"}));
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(Overlay()->ActiveInHierarchy());
    EXPECT_EQ(Overlay()->Parent(), &h->Scenes().PersistentRoot());
    EXPECT_EQ(Overlay()->SiblingIndex(), static_cast<int>(h->Scenes().PersistentRoot().ChildCount()) - 1)
        << "drawn over every other overlay";
    EXPECT_EQ(h->FindAs<engine::Text>("TxtAdTitle")->GetText(), "Test advert");
    EXPECT_EQ(Overlay()->CountdownText().GetText(), "Reward in 5");
    EXPECT_FALSE(Overlay()->SkipButton().ActiveInHierarchy());

    // The advert is 1.51 s old with 3.49 s to go, and the countdown rounds up to 4.
    h->Advance(1.5);
    EXPECT_EQ(Overlay()->CountdownText().GetText(), "Reward in 4");
    // Reaches 1.99 s of the advert; the next step of 0.02 s crosses the 2 s mark.
    h->Advance(0.5 - 2 * Eps);
    EXPECT_FALSE(Overlay()->SkipButton().ActiveInHierarchy()) << "skip only after 2 s";
    h->Advance(2 * Eps);
    EXPECT_TRUE(Overlay()->SkipButton().ActiveInHierarchy());
    EXPECT_FALSE(Overlay()->CloseButton().ActiveInHierarchy());

    // Reaches 4.99 s, the last moment before the reward at 5 s.
    h->Advance(3.0 - 2 * Eps);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Overlay()->CountdownText().GetText(), "Reward in 1");
    h->Advance(2 * Eps);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    EXPECT_EQ(Overlay()->CountdownText().GetText(), "Reward earned");
    EXPECT_FALSE(Overlay()->SkipButton().ActiveInHierarchy());
    EXPECT_TRUE(Overlay()->CloseButton().ActiveInHierarchy());

    h->Advance(10.0);
    EXPECT_EQ(seen, (std::vector<bool>{true})) << "the advert waits for the user to close it";
    ASSERT_TRUE(h->Click("BtnAdClose"));
    // The false reports the close; it does not take back the reward already reported.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(log, (Log{"loaded", "opening", "started", "rewarded", "closed"}));
    h->Frame();
    EXPECT_EQ(OverlayCount(), 0u);
    EXPECT_FALSE(service->IsShowing());
}

TEST_F(AdvertTest, SkippingBeforeTheEndClosesWithoutReward) {
    Make();
    Show();
    h->Advance(0.8 + Eps);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_FALSE(h->Click("BtnAdSkip")) << "no skip in the first 2 s";
    h->Advance(2.5);
    ASSERT_TRUE(h->Click("BtnAdSkip"));
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    EXPECT_EQ(log, (Log{"loaded", "opening", "started", "closed"}));
    // Runs past the moment the reward would have been due, to show that the skip cancelled it.
    h->Advance(5.0);
    EXPECT_EQ(seen, (std::vector<bool>{false})) << "no late reward from a skipped advert";
    EXPECT_EQ(OverlayCount(), 0u);
}

TEST_F(AdvertTest, BackKeyIsSwallowedUntilSkipThenSkips) {
    Make();
    Show();
    h->Advance(0.8 + Eps);
    ASSERT_NE(Overlay(), nullptr);
    h->PressKey(engine::Key::Escape);
    h->Frame();
    EXPECT_NE(Overlay(), nullptr) << "back does nothing before skip is offered";
    EXPECT_FALSE(manager->ExitGameDialog().ActiveInHierarchy()) << "the screen below never hears it";

    h->Advance(2.0);
    h->PressKey(engine::Key::Escape);
    // Checked before the next frame: the key press itself closes the advert and tells the caller,
    // while the overlay leaves the tree by the end of the following frame.
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    EXPECT_FALSE(manager->ExitGameDialog().ActiveInHierarchy());
    h->Frame();
    EXPECT_EQ(OverlayCount(), 0u);

    h->PressKey(engine::Key::Escape);
    h->Frame();
    EXPECT_TRUE(manager->ExitGameDialog().ActiveInHierarchy()) << "back belongs to the screens again";
}

TEST_F(AdvertTest, FailedLoadsReportNothingToTheCaller) {
    struct Case {
        const char* what;
        bool reachable;
        bool offline;
        std::string unit;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"device without network", false, false, "unit-desktop", DesktopAdvertService::ErrorNoNetwork},
        {"advert network offline", true, true, "unit-desktop", DesktopAdvertService::ErrorOffline},
        {"blank unit id", true, false, "  ", DesktopAdvertService::ErrorInvalidUnit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves all cases, so the records of the previous one are cleared first.
        log.clear();
        seen.clear();
        device->SetReachabilityOverride(c.reachable);
        DesktopAdvertService::Options o;
        o.offline = c.offline;
        ads.reset();
        Make(o, c.unit);
        Show();
        ASSERT_TRUE(log.empty()) << "never inside the caller's own call";
        h->Advance(0.8 + Eps);
        EXPECT_EQ(log, (Log{"failed:" + c.error}));
        EXPECT_FALSE(service->IsLoaded());
        // After a failed load there is nothing to show, so this call must neither open an overlay
        // nor add to the log. The 10 s that follow would cover a whole advert.
        service->ShowRewardedVideo();
        h->Advance(10.0);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(OverlayCount(), 0u);
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(AdvertTest, LoaderIsHiddenFiveSecondsAfterTheRequestWhateverHappens) {
    struct Case {
        const char* what;
        bool reachable;
    };
    for (const Case c : {Case{"advert still running", true}, Case{"advert failed to load", false}}) {
        SCOPED_TRACE(c.what);
        device->SetReachabilityOverride(c.reachable);
        ads.reset();
        Make();
        Show();
        // The timeout counts from the request, not from the start of the advert. At about 5 s an
        // advert that began at 0.8 s has run for only 4.2 s, so it is still showing when the
        // loader goes.
        h->Advance(GoogleAdsManager::LoaderTimeout - Eps);
        EXPECT_TRUE(manager->LoaderDialog().ActiveInHierarchy());
        h->Advance(2 * Eps);
        EXPECT_FALSE(manager->LoaderDialog().ActiveInHierarchy());
        EXPECT_EQ(service->IsShowing(), c.reachable);
        if (auto* overlay = Overlay()) overlay->Close();
        h->Frame();
    }
}

TEST_F(AdvertTest, ALaterRequestReplacesALoadInProgress) {
    Make();
    Show();
    h->Advance(0.5);
    Show();
    // The first load was due at 0.8 s and the second is due at 1.3 s. This stops at 1.29 s, so an
    // empty log proves that the first load was dropped.
    h->Advance(0.8 - Eps);
    EXPECT_TRUE(log.empty()) << "the load started again with the second request";
    h->Advance(2 * Eps);
    EXPECT_EQ(log, (Log{"loaded", "opening", "started"}));
    EXPECT_EQ(OverlayCount(), 1u);
    h->Advance(5.0);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}

TEST_F(AdvertTest, TheClosedHandlerMayAskForTheNextAdvert) {
    Make();
    int runs = 0;
    // Only a close counts as a run, because !earned is tested first. The first close makes runs 1
    // and asks again from inside the callback; the second makes it 2 and stops. The function
    // captures itself by reference, so it must outlive both adverts.
    std::function<void(bool)> onSeen = [&](bool earned) {
        seen.push_back(earned);
        if (!earned && ++runs < 2) ads->ShowAd(onSeen);
    };
    ads->ShowAd(onSeen);
    h->Advance(0.8 + Eps + 5.0);
    ASSERT_TRUE(h->Click("BtnAdClose"));
    h->Advance(0.8 + Eps);
    ASSERT_NE(Overlay(), nullptr) << "second advert on screen";
    EXPECT_EQ(OverlayCount(), 1u) << "the first one is gone";
    h->Advance(5.0);
    ASSERT_TRUE(h->Click("BtnAdClose"));
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(AdvertTest, ShowWithoutALoadedVideoDoesNothing) {
    Make();
    service->ShowRewardedVideo();
    h->Advance(1.0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(OverlayCount(), 0u);

    // A loaded video is shown once.
    Show();
    h->Advance(0.8 + Eps);
    // Closes the advert directly, since neither button is offered this early. The load is used up
    // by then, so the next call shows nothing.
    Overlay()->Close();
    service->ShowRewardedVideo();
    h->Frame();
    EXPECT_EQ(OverlayCount(), 0u);
}

TEST_F(AdvertTest, ServiceGoingAwayTakesItsAdvertAndReportsNothing) {
    Make();
    Show();
    h->Advance(0.8 + Eps);
    ASSERT_EQ(OverlayCount(), 1u);
    // The manager stays alive with a pointer to the destroyed service, so no new request may be
    // made until Make replaces both. The 6 s that follow pass the moment the reward was due.
    service.reset();
    h->Advance(6.0);
    EXPECT_EQ(OverlayCount(), 0u);
    EXPECT_EQ(log, (Log{"loaded", "opening", "started"}));
    EXPECT_TRUE(seen.empty());

    // And a load still in progress never lands.
    Make();
    Show();
    service.reset();
    h->Advance(2.0);
    // Still the three entries of the first advert; the second load added none.
    EXPECT_EQ(log.size(), 3u);
}

// The composition root's wiring: factory, manager reporting to itself, application manager.
TEST_F(AdvertTest, FactoryWiringReachesTheApplicationManagersCaller) {
    // Make is not used here, and the test sets no event handlers of its own. Results can reach the
    // caller only through the wiring under test. The service is declared before the manager that
    // points at it, so it is destroyed after it.
    auto created = app::CreateDesktopAdvertService(h->Scenes(), device.get());
    GoogleAdsManager::Services s;
    s.service = created.get();
    s.invokeAfter = [](float seconds, std::function<void()> fn) {
        engine::Scheduler::Instance().Invoke({}, "AdsLoaderTimeout", seconds, std::move(fn));
    };
    s.hideLoader = [this] { manager->HideLoader(); };
    GoogleAdsManager googleAds("unit-desktop", std::move(s));
    app::ApplicationManager appManager(app::ApplicationManager::Services{}, "");
    appManager.SetRewardedVideo(&googleAds);

    appManager.ShowGoogleAd([this](bool earned) { seen.push_back(earned); });
    h->Advance(0.8 + Eps + 5.0);
    ASSERT_TRUE(h->Click("BtnAdClose"));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace pellino::testing
