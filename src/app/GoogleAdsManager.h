#pragma once

#include <functional>
#include <string>

#include "app/ApplicationManager.h"
#include "app/SingleInstance.h"

namespace pellino::app {

// The advert service's rewarded-video object (a desktop stand-in or a real SDK binding). It
// reports back through the GoogleAdsManager's On... operations on the update thread.
class IAdvertService {
public:
    virtual ~IAdvertService() = default;
    virtual void LoadRewardedVideo(const std::string& adUnitId) = 0;
    virtual void ShowRewardedVideo() = 0;
};

// Shows a rewarded video on request and reports whether the user earned the reward: true on
// the reward, then false when the video closes (callers act only on true). A video that fails
// to load reports nothing; the blocking loader is hidden 5 seconds after the request anyway.
class GoogleAdsManager : public SingleInstance<GoogleAdsManager>, public IRewardedVideo {
public:
    struct Services {
        IAdvertService* service = nullptr;
        // Runs a call after a number of seconds of game time (the engine's delayed call).
        std::function<void(float seconds, std::function<void()>)> invokeAfter;
        std::function<void()> hideLoader;
    };
    static constexpr float LoaderTimeout = 5.0f;

    GoogleAdsManager(std::string adUnitId, Services services);

    void ShowAd(std::function<void(bool)> onAdSeen) override;

    // Notifications of the advert service.
    void OnAdLoaded();
    void OnAdFailedToLoad(const std::string& error);
    void OnAdOpening() {}
    void OnAdStarted() {}
    void OnUserEarnedReward();
    void OnAdClosed();
    void OnAdLeavingApplication();

private:
    std::string adUnitId_;
    Services services_;
    std::function<void(bool)> onAdSeen_;
};

}  // namespace pellino::app
