#include "app/ads/DesktopAdvertService.h"

#include <spdlog/spdlog.h>

#include "engine/Scheduler.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/widgets/WidgetTypes.h"
#include "platform/device/Device.h"

namespace pellino::app {

namespace {
constexpr const char* LoadCallName = "DesktopAdvertLoad";

template <class F, class... Args>
void Fire(const F& event, Args&&... args) {
    // A copy: the handler may replace the events while it runs.
    if (auto handler = event) handler(std::forward<Args>(args)...);
}
}  // namespace

DesktopAdvertService::Events DesktopAdvertService::EventsFor(GoogleAdsManager& manager) {
    Events e;
    e.loaded = [&manager] { manager.OnAdLoaded(); };
    e.failedToLoad = [&manager](const std::string& error) { manager.OnAdFailedToLoad(error); };
    e.opening = [&manager] { manager.OnAdOpening(); };
    e.started = [&manager] { manager.OnAdStarted(); };
    e.rewarded = [&manager] { manager.OnUserEarnedReward(); };
    e.closed = [&manager] { manager.OnAdClosed(); };
    return e;
}

DesktopAdvertService::Events DesktopAdvertService::EventsOfLiveManager() {
    // Looked up at each report, so the manager may be created after the service and may go first.
    auto live = [](auto call) {
        return [call](auto&&... args) {
            if (GoogleAdsManager::HasInstance()) call(GoogleAdsManager::Instance(), args...);
        };
    };
    Events e;
    e.loaded = live([](GoogleAdsManager& m) { m.OnAdLoaded(); });
    e.failedToLoad = live([](GoogleAdsManager& m, const std::string& error) { m.OnAdFailedToLoad(error); });
    e.opening = live([](GoogleAdsManager& m) { m.OnAdOpening(); });
    e.started = live([](GoogleAdsManager& m) { m.OnAdStarted(); });
    e.rewarded = live([](GoogleAdsManager& m) { m.OnUserEarnedReward(); });
    e.closed = live([](GoogleAdsManager& m) { m.OnAdClosed(); });
    return e;
}

DesktopAdvertService::DesktopAdvertService(engine::SceneManager& scenes, platform::Device* device, Options options)
    : scenes_(scenes),
      device_(device),
      options_(options),
      events_(EventsOfLiveManager()),
      self_(std::make_shared<DesktopAdvertService*>(this)) {}

DesktopAdvertService::~DesktopAdvertService() {
    CancelLoad();
    if (auto* overlay = overlay_.Get()) {
        overlay->Detach();
        overlay->Destroy();
    }
}

void DesktopAdvertService::LoadRewardedVideo(const std::string& adUnitId) {
    CancelLoad();
    auto* scheduler = engine::Scheduler::TryInstance();
    if (!scheduler) {
        spdlog::error("DesktopAdvertService::no engine to load an advert on");
        return;
    }
    scheduler_ = scheduler;
    std::weak_ptr<DesktopAdvertService*> weak = self_;
    loadTimer_ = scheduler->Invoke({}, LoadCallName, options_.loadSeconds, [weak, adUnitId] {
        if (auto self = weak.lock()) (*self)->FinishLoad(adUnitId);
    });
}

void DesktopAdvertService::FinishLoad(std::string adUnitId) {
    loadTimer_ = 0;
    scheduler_ = nullptr;
    const char* error = nullptr;
    if (adUnitId.find_first_not_of(" \t\r\n") == std::string::npos) error = ErrorInvalidUnit;
    else if (options_.offline) error = ErrorOffline;
    else if (device_ && !device_->IsNetworkReachable()) error = ErrorNoNetwork;
    if (error) {
        loaded_ = false;
        Fire(events_.failedToLoad, std::string(error));
        return;
    }
    loaded_ = true;
    Fire(events_.loaded);
}

void DesktopAdvertService::CancelLoad() {
    // The scheduler may have gone with its engine before this service (shutdown order).
    if (loadTimer_ != 0 && scheduler_ && engine::Scheduler::TryInstance() == scheduler_) scheduler_->Cancel(loadTimer_);
    loadTimer_ = 0;
    scheduler_ = nullptr;
}

void DesktopAdvertService::ShowRewardedVideo() {
    if (overlay_) {
        spdlog::warn("DesktopAdvertService::an advert is already on screen");
        return;
    }
    if (!loaded_) {
        spdlog::warn("DesktopAdvertService::no rewarded video loaded");
        return;
    }
    loaded_ = false;  // a loaded video is shown once
    auto* overlay = scenes_.InstantiateAs<TestAdvertController>(PrefabPath, scenes_.PersistentRoot());
    if (!overlay) {
        // Without a screen the user can never close it; end the caller's flow without a reward.
        spdlog::error("DesktopAdvertService::the test advert {} could not be built", PrefabPath);
        Fire(events_.closed);
        return;
    }
    overlay_ = overlay->GetHandleAs<TestAdvertController>();
    Fire(events_.opening);
    if (!overlay_) return;  // the opening handler took it down

    std::weak_ptr<DesktopAdvertService*> weak = self_;
    TestAdvertController::Events events;
    events.rewarded = [weak] {
        if (auto self = weak.lock()) Fire((*self)->events_.rewarded);
    };
    events.closed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Free the slot first: the closed handler may ask for the next advert straight away.
        (*self)->overlay_.Reset();
        Fire((*self)->events_.closed);
    };
    overlay->Play({options_.rewardSeconds, options_.skipAfterSeconds}, std::move(events));
    Fire(events_.started);
}

void RegisterAdTypes(engine::TypeRegistry& registry) {
    // The advert is made of the engine's widgets; a registry set up by a test may not have them yet.
    if (!registry.Has("Button")) engine::RegisterWidgetTypes(registry);
    registry.Register<TestAdvertController>("TestAdvertController");
}

std::unique_ptr<IAdvertService> CreateDesktopAdvertService(engine::SceneManager& scenes, platform::Device* device,
                                                           DesktopAdvertService::Options options) {
    if (!scenes.Types().Has("TestAdvertController")) RegisterAdTypes(scenes.Types());
    return std::make_unique<DesktopAdvertService>(scenes, device, options);
}

std::unique_ptr<IAdvertService> CreateDesktopAdvertService(engine::SceneManager& scenes, platform::Device* device) {
    return CreateDesktopAdvertService(scenes, device, DesktopAdvertService::Options{});
}

}  // namespace pellino::app
