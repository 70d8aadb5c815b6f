#include "account/OfflineOffer.h"

#include <spdlog/spdlog.h>

#include <string>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/models/UserProfileModel.h"
#include "engine/scene/SceneManager.h"

namespace pellino::account {

void ShowOfflineOffer() {
    auto* dialogs = app::ApplicationDialogManager::TryInstance();
    if (dialogs == nullptr) {
        spdlog::error("OfflineOffer::no dialog layer; the offer cannot be shown");
        return;
    }
    dialogs->ShowConfirmationDialog("No Internet", "Please proceed to play offline game!", "Yes", "No",
                                    [] { StartOfflineGuest(); }, {});
}

void StartOfflineGuest() {
    // A new default profile is the offline guest: user type Guest, name "Guest".
    if (app::PreferenceManager::HasInstance() && !app::PreferenceManager::SetUserProfile(app::UserProfileModel{})) {
        // The lobby reads the profile back; without it there is nothing to play as.
        spdlog::error("OfflineOffer::the guest profile could not be stored");
        app::ApplicationManager::Instance().ShowToast("The guest profile could not be saved.", true);
        return;
    }
    app::ApplicationManager::Instance().SetOfflineMode(true);
    if (auto* scenes = engine::SceneManager::TryInstance()) scenes->LoadScene(std::string(app::Constant::SCENE_LOBBY));
}

}  // namespace pellino::account
