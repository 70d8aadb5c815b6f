/*
 * Links one screen request to the advert service's notifications: ShowAd stores the callback and
 * starts loading, a finished load starts the video, and later notifications report through that
 * callback.
 */
#include "app/GoogleAdsManager.h"

#include <spdlog/spdlog.h>

namespace pellino::app {

GoogleAdsManager::GoogleAdsManager(std::string adUnitId, Services services)
    : adUnitId_(std::move(adUnitId)), services_(std::move(services)) {}

void GoogleAdsManager::ShowAd(std::function<void(bool)> onAdSeen) {
    // Replaces the callback of an earlier request, so later notifications reach only the newest
    // caller.
    onAdSeen_ = std::move(onAdSeen);
    if (services_.service) services_.service->LoadRewardedVideo(adUnitId_);
    else spdlog::warn("GoogleAdsManager::no advert service");
    if (services_.invokeAfter && services_.hideLoader) services_.invokeAfter(LoaderTimeout, services_.hideLoader);
}

void GoogleAdsManager::OnAdLoaded() {
    if (services_.service) services_.service->ShowRewardedVideo();
}

void GoogleAdsManager::OnAdFailedToLoad(const std::string& error) {
    spdlog::info("GoogleAdsManager::rewarded video failed to load: {}", error);
}

void GoogleAdsManager::OnUserEarnedReward() {
    // The callback is kept, since closing the video calls it again with false.
    if (onAdSeen_) onAdSeen_(true);
}

void GoogleAdsManager::OnAdClosed() {
    if (onAdSeen_) onAdSeen_(false);
}

void GoogleAdsManager::OnAdLeavingApplication() {
    if (onAdSeen_) onAdSeen_(false);
}

}  // namespace pellino::app
