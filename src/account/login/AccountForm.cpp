/*
 * Shared steps for the account screens, which reach the dialog, scene and network managers on
 * their behalf. In the usual course of a click, a screen tests the network, has the typed
 * identifier judged, and passes its server call to WhenConnected, which runs it once the room
 * connection is open. Nothing is stored here between calls, so the order is the caller's to keep.
 */
#include "account/login/AccountForm.h"

#include <spdlog/spdlog.h>

#include "account/OfflineOffer.h"
#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/Extensions.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"

namespace pellino::account {

using app::ApplicationManager;

AccountForm::Identifier AccountForm::CheckIdentifier(std::string_view typed) {
    // "98765" has only digits but 5 characters, so it gives BadMobileNo, while "98765a" is judged
    // as an e-mail address. Nothing is trimmed first.
    if (ApplicationManager::IsAllDigits(typed))
        return app::Extensions::CharCount(typed) == 10 ? Identifier::Valid : Identifier::BadMobileNo;
    return ApplicationManager::IsEmailValid(typed) ? Identifier::Valid : Identifier::BadEmail;
}

bool AccountForm::IsMobileNo(std::string_view typed) { return ApplicationManager::IsAllDigits(typed); }

std::string AccountForm::Trimmed(std::string_view text) { return app::Extensions::Trim(text); }

void AccountForm::Toast(const std::string& message) {
    if (ApplicationManager::HasInstance()) ApplicationManager::Instance().ShowToast(message, true);
}

void AccountForm::ShowLoader(const std::string& message) {
    if (auto* dialogs = app::ApplicationDialogManager::TryInstance()) dialogs->ShowLoader(message);
}

void AccountForm::HideLoader() {
    if (auto* dialogs = app::ApplicationDialogManager::TryInstance()) dialogs->HideLoader();
}

bool AccountForm::ValidateInternetConnection() {
    // Without an application manager the network counts as reachable, and no offer is shown.
    if (!ApplicationManager::HasInstance() || ApplicationManager::Instance().GetInternetStatus()) return true;
    ShowOfflineOffer();
    return false;
}

void AccountForm::WhenConnected(std::function<void(net::RpcController&)> send) {
    auto* server = net::ServerManager::TryInstance();
    // Callers such as LoginUser show the loader before they come here, so each failing path has to
    // hide it.
    if (server == nullptr || !net::RpcController::HasInstance()) {
        HideLoader();
        Toast(std::string(MESSAGE_FAILED_TO_CONNECT));
        return;
    }
    server->Connect(
        [send = std::move(send)] {
            HideLoader();
            // The controller is looked up again because it may have gone while the connection was
            // opening; send is then dropped.
            if (auto* rpc = net::RpcController::TryInstance()) send(*rpc);
        },
        [](const std::string& error) {
            spdlog::warn("AccountForm::the room connection could not be opened: {}", error);
            HideLoader();
            Toast(std::string(MESSAGE_FAILED_TO_CONNECT));
        });
}

void AccountForm::LoadLobby() {
    if (auto* scenes = engine::SceneManager::TryInstance()) scenes->LoadScene(std::string(app::Constant::SCENE_LOBBY));
}

void AccountForm::ShowInFront(engine::Node& form) {
    // Switching a visible form off first makes the later SetActive(true) a real change of state.
    if (form.ActiveSelf()) form.SetActive(false);
    form.SetAsLastSibling();
    form.SetActive(true);
}

void AccountForm::HideBehind(engine::Node& form) {
    form.SetActive(false);
    form.SetAsFirstSibling();
}

void AccountForm::SetVersionText(engine::Text* text) {
    if (text != nullptr) text->SetText(ApplicationManager::GetAppVersion());
}

void AccountForm::Focus(engine::InputField& field) {
    if (auto* scenes = engine::SceneManager::TryInstance()) scenes->SetFocus(&field);
}

}  // namespace pellino::account
