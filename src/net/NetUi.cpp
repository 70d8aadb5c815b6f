/*
 * Forwards the room layer's loader, toast, dialog and scene requests to the dialog manager and the
 * scene manager. Both are looked up afresh on each call, so no pointer is kept that could go
 * stale. When the lookup finds none, the request is logged and dropped, and the caller gets no
 * error.
 */
#include "net/NetUi.h"

#include <spdlog/spdlog.h>

#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/scene/SceneManager.h"

namespace pellino::net {

using app::ApplicationDialogManager;

namespace {
// The composition root creates both before the first reply can arrive; a missing one is a wiring
// fault, logged with what was asked for instead of being skipped in silence.
ApplicationDialogManager* Dialogs(const char* call) {
    auto* d = ApplicationDialogManager::TryInstance();
    if (!d) spdlog::error("{}: the dialog layer was never created", call);
    return d;
}
engine::SceneManager* Scenes(const char* call) {
    auto* s = engine::SceneManager::TryInstance();
    if (!s) spdlog::error("{}: the scene manager was never created", call);
    return s;
}
}  // namespace

void DialogNetUi::ShowLoader(const std::string& text) {
    if (auto* d = Dialogs("ShowLoader")) d->ShowLoader(text);
}
void DialogNetUi::HideLoader() {
    if (auto* d = Dialogs("HideLoader")) d->HideLoader();
}
void DialogNetUi::ShowDataLoader() {
    if (auto* d = Dialogs("ShowDataLoader")) d->ShowDataLoader();
}
void DialogNetUi::HideDataLoader() {
    if (auto* d = Dialogs("HideDataLoader")) d->HideDataLoader();
}
void DialogNetUi::ShowToast(const std::string& text) {
    if (auto* d = Dialogs("ShowToast")) d->ShowToast(text, true);
}
void DialogNetUi::ShowInfoDialog(const std::string& title, const std::string& text, const std::string& button,
                                 const std::string& icon, std::function<void()> onButton) {
    // INetUi and the dialog manager order the callback and the icon differently, so the two swap
    // places here. Without a dialog manager onButton does not run.
    if (auto* d = Dialogs("ShowInfoDialog"))
        d->ShowInfoDialog(title, text, button, std::move(onButton), icon);
}
void DialogNetUi::LoadScene(const std::string& name) {
    if (auto* s = Scenes("LoadScene")) s->LoadScene(name);
}
std::string DialogNetUi::ActiveScene() const {
    if (auto* s = Scenes("ActiveScene")) return s->ActiveSceneName();
    // Empty stands for "no scene manager" and compares unequal to a real scene name.
    return {};
}

}  // namespace pellino::net
