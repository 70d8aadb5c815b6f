#pragma once
// DesktopAdvertService: the desktop stand-in for the phone's rewarded-video advert service.
//
// Loading takes a short simulated time of game time and then reports "loaded", or "failed to
// load" when the service is set offline, the device reports no network, or the unit id is
// blank. Showing puts the full-screen test advert ("Ads/TestAdvert") on the scene manager's
// persistent root and reports, in the order the real service does:
//   opening, started, [rewarded at the end of the countdown], closed.
// Every report arrives from the frame loop or a user action, never inside the caller's own
// LoadRewardedVideo call, as with the real service.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/GoogleAdsManager.h"
#include "app/ads/TestAdvertController.h"
#include "engine/Handle.h"

namespace pellino::engine {
class SceneManager;
class Scheduler;
class TypeRegistry;
}  // namespace pellino::engine
namespace pellino::platform {
class Device;
}

namespace pellino::app {

class DesktopAdvertService final : public IAdvertService {
public:
    struct Options {
        float loadSeconds = 0.8f;       // simulated load time (game time)
        float rewardSeconds = 5.0f;     // countdown until the reward
        float skipAfterSeconds = 2.0f;  // when skipping becomes possible
        bool offline = false;           // the advert network is unreachable: every load fails
    };
    // Where the service reports. The default forwards to the live GoogleAdsManager, as the
    // real SDK binding does.
    struct Events {
        std::function<void()> loaded;
        std::function<void(const std::string& error)> failedToLoad;
        std::function<void()> opening;
        std::function<void()> started;
        std::function<void()> rewarded;
        std::function<void()> closed;
    };
    static Events EventsFor(GoogleAdsManager& manager);
    static Events EventsOfLiveManager();

    static constexpr const char* PrefabPath = "Ads/TestAdvert";
    static constexpr const char* ErrorNoNetwork = "No network connection";
    static constexpr const char* ErrorOffline = "Advert network unreachable";
    static constexpr const char* ErrorInvalidUnit = "Invalid advert unit id";

    // device: reachability (nullptr = always reachable).
    DesktopAdvertService(engine::SceneManager& scenes, platform::Device* device, Options options);
    DesktopAdvertService(engine::SceneManager& scenes, platform::Device* device)
        : DesktopAdvertService(scenes, device, Options{}) {}
    ~DesktopAdvertService() override;
    DesktopAdvertService(const DesktopAdvertService&) = delete;
    DesktopAdvertService& operator=(const DesktopAdvertService&) = delete;

    void SetEvents(Events events) { events_ = std::move(events); }
    void SetOffline(bool offline) { options_.offline = offline; }
    const Options& GetOptions() const { return options_; }

    // IAdvertService. A later load replaces one still in progress.
    void LoadRewardedVideo(const std::string& adUnitId) override;
    // Shows the loaded video; without one, or while one is on screen, nothing happens.
    void ShowRewardedVideo() override;

    bool IsLoading() const { return loadTimer_ != 0; }
    bool IsLoaded() const { return loaded_; }
    bool IsShowing() const { return static_cast<bool>(overlay_); }
    // The test advert on screen (nullptr when none).
    TestAdvertController* Overlay() const { return overlay_.Get(); }

private:
    void FinishLoad(std::string adUnitId);
    void CancelLoad();
    void Report(const std::function<void()>& event) const;

    engine::SceneManager& scenes_;
    platform::Device* device_;
    Options options_;
    Events events_;
    engine::Scheduler* scheduler_ = nullptr;  // the one the pending load waits on
    std::uint64_t loadTimer_ = 0;
    bool loaded_ = false;
    engine::Handle<TestAdvertController> overlay_;
    // Callbacks scheduled on the engine hold this weakly, so none runs after the service died.
    std::shared_ptr<DesktopAdvertService*> self_;
};

// Registers the test advert's layout type ("TestAdvertController").
void RegisterAdTypes(engine::TypeRegistry& registry);

// The composition root's one call: registers the layout type when missing and makes the
// service, reporting to the live GoogleAdsManager.
std::unique_ptr<IAdvertService> CreateDesktopAdvertService(engine::SceneManager& scenes, platform::Device* device);
std::unique_ptr<IAdvertService> CreateDesktopAdvertService(engine::SceneManager& scenes, platform::Device* device,
                                                           DesktopAdvertService::Options options);

}  // namespace pellino::app
