#include "account/splash/SplashController.h"

#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"

namespace pellino::account {

void SplashController::OnLayoutLoaded(const nlohmann::json& /*props*/) {
    txtAppVersion_ = FindDeepAs<engine::Text>("TxtAppVersion");
}

void SplashController::Start() {
    if (txtAppVersion_ != nullptr) txtAppVersion_->SetText(app::ApplicationManager::GetAppVersion());
    if (onFirstFrame_) {
        auto fn = std::move(onFirstFrame_);
        onFirstFrame_ = nullptr;
        fn();
    }
}

}  // namespace pellino::account
