#include "account/splash/SplashController.h"

#include <nlohmann/json.hpp>

#include "account/splash/SplahsDot.h"
#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"

namespace pellino::account {

void SplashController::OnLayoutLoaded(const nlohmann::json& /*props*/) {
    txtAppVersion_ = FindDeepAs<engine::Text>("TxtAppVersion");
}

void SplashController::Start() {
    if (txtAppVersion_ != nullptr) txtAppVersion_->SetText(app::ApplicationManager::GetAppVersion());
    // Each dot animates once when shown; while the splash waits they are
    // shown again one after another, so the screen never looks frozen.
    auto dots = FindAllOfType<SplahsDot>();
    for (auto* d : dots) d->SetActive(false);
    InvokeRepeating("SplashDots", 0.0f, kDotCycle, [this] {
        float delay = 0.0f;
        for (auto* d : FindAllOfType<SplahsDot>()) {
            Invoke("SplashDot", delay, [h = d->GetHandle()] {
                if (h) {
                    h->SetActive(false);
                    h->SetActive(true);
                }
            });
            delay += kDotStagger;
        }
    });
    if (onFirstFrame_) {
        auto fn = std::move(onFirstFrame_);
        onFirstFrame_ = nullptr;
        fn();
    }
}

}  // namespace pellino::account
