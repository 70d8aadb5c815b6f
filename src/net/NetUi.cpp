#include "net/NetUi.h"

#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/scene/SceneManager.h"

namespace pellino::net {

using app::ApplicationDialogManager;

void DialogNetUi::ShowLoader(const std::string& text) {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->ShowLoader(text);
}
void DialogNetUi::HideLoader() {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->HideLoader();
}
void DialogNetUi::ShowDataLoader() {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->ShowDataLoader();
}
void DialogNetUi::HideDataLoader() {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->HideDataLoader();
}
void DialogNetUi::ShowToast(const std::string& text) {
    if (auto* d = ApplicationDialogManager::TryInstance()) d->ShowToast(text, true);
}
void DialogNetUi::ShowInfoDialog(const std::string& title, const std::string& text, const std::string& button,
                                 const std::string& icon, std::function<void()> onButton) {
    if (auto* d = ApplicationDialogManager::TryInstance())
        d->ShowInfoDialog(title, text, button, std::move(onButton), icon);
}
void DialogNetUi::LoadScene(const std::string& name) {
    if (auto* s = engine::SceneManager::TryInstance()) s->LoadScene(name);
}
std::string DialogNetUi::ActiveScene() const {
    if (auto* s = engine::SceneManager::TryInstance()) return s->ActiveSceneName();
    return {};
}

}  // namespace pellino::net
