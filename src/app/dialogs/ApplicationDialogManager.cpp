/*
 * Keeps the app's shared dialogs and toasts in one layer and gives callers a single place to raise
 * them. Create builds it on the persistent root, OnLayoutLoaded binds the dialogs, and OnEnable
 * makes the first enabled manager the serving instance, the toast host and a back key listener.
 * Show calls then go straight to the bound dialogs. Toasts are clones of a template, tracked in
 * toasts_ by id so that a caller can take its own down again.
 */
#include "app/dialogs/ApplicationDialogManager.h"

#include "app/SingleInstance.h"

#include <nlohmann/json.hpp>

#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/DataLoaderDialogController.h"
#include "app/dialogs/ExitGameDialogController.h"
#include "app/dialogs/InfoDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "app/dialogs/ToastController.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"

namespace pellino::app {

using namespace engine;

ApplicationDialogManager::ApplicationDialogManager(std::string name) : Node(std::move(name)) {}

ApplicationDialogManager::~ApplicationDialogManager() {
    // The listener captures this, so it must not outlive the node. OnDisable may already have
    // removed it, in which case the id is 0.
    if (backKeyListener_ != 0)
        if (auto* engine = Engine::TryInstance()) engine->RemoveBackKeyListener(backKeyListener_);
    // A passive manager going away must leave the serving one in place. The serving one also
    // withdraws as toast host, or ApplicationManager would keep a pointer to a dead node.
    if (instance_ == this) {
        instance_ = nullptr;
        if (ApplicationManager::HasInstance()) ApplicationManager::Instance().SetToastHost(nullptr);
    }
}

ApplicationDialogManager& ApplicationDialogManager::Instance() {
    return RequireInstance(instance_);
}

ApplicationDialogManager* ApplicationDialogManager::TryInstance() { return instance_; }

// Passes on whatever InstantiateAs returns, null included, so callers should test the result.
ApplicationDialogManager* ApplicationDialogManager::Create(SceneManager& scenes) {
    return scenes.InstantiateAs<ApplicationDialogManager>(PrefabPath, scenes.PersistentRoot());
}

// Most Show methods, and CreateToast, use these pointers unchecked, so the layout has to be loaded
// before they are called.
void ApplicationDialogManager::OnLayoutLoaded(const nlohmann::json&) {
    loaderDialog_ = &Bind<LoaderDialogController>(*this, "LoaderDialog");
    dataLoaderDialog_ = &Bind<DataLoaderDialogController>(*this, "DataLoaderDialog");
    infoDialog_ = &Bind<InfoDialogController>(*this, "InfoDialog");
    confirmationDialog_ = &Bind<ConfirmationDialogController>(*this, "ConfirmationDialog");
    exitGameDialog_ = &Bind<ExitGameDialogController>(*this, "ExitGameDialog");
    updateDialog_ = &Bind<ApplicationUpdateDialogController>(*this, "ApplicationUpdateDialog");
    toastTemplate_ = &Bind<ToastController>(*this, "Toast");
}

std::unique_ptr<Node> ApplicationDialogManager::CloneSelf() const {
    auto copy = std::make_unique<ApplicationDialogManager>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ApplicationDialogManager::OnEnable() {
    // A second manager (a scene that carries its own) stays passive; the first one serves.
    if (instance_ && instance_ != this) return;
    instance_ = this;
    if (ApplicationManager::HasInstance()) ApplicationManager::Instance().SetToastHost(this);
    // A non-zero id means the listener is already in place; adding another would handle one key
    // press twice. OnDisable sets it back to 0, so enabling again registers anew.
    if (backKeyListener_ == 0)
        if (auto* engine = Engine::TryInstance())
            backKeyListener_ = engine->AddBackKeyListener([this] { return OnBackKey(); });
}

void ApplicationDialogManager::Start() {
    // A manager placed in a scene layout moves to the persistent root once the frame walk
    // reaches it (moving it while the scene is being shown would disturb that walk).
    auto* scenes = SceneManager::TryInstance();
    // A passive manager stays with its scene, and one made by Create already sits on the
    // persistent root, so neither is moved.
    if (instance_ == this && scenes && Parent() != &scenes->PersistentRoot()) scenes->DontDestroyOnLoad(*this);
}

// Gives up only the back key. instance_ and the toast host stay as they are, so a disabled manager
// is still the one Instance() returns, and no other takes its place until it is destroyed.
void ApplicationDialogManager::OnDisable() {
    if (backKeyListener_ != 0) {
        if (auto* engine = Engine::TryInstance()) engine->RemoveBackKeyListener(backKeyListener_);
        backKeyListener_ = 0;
    }
}

// Returns true when the key has been used here, and false to leave it to other listeners, as in
// the "_Game" scene.
bool ApplicationDialogManager::OnBackKey() {
    auto* scenes = SceneManager::TryInstance();
    if (scenes && scenes->ActiveSceneName() == "_Game") return false;
    // The back key closes the layer's own question dialogs the way their close buttons do;
    // otherwise (also over a message that waits for its one answer, or a forced update) it asks
    // whether to leave the game, so there is always a way out.
    auto closeButton = [](Node* dialog, const char* name) -> Button* {
        // Gives the button only if the user could press it now. An update dialog whose BtnClose is
        // hidden or not interactable yields null, so the key falls through to the exit question.
        if (dialog == nullptr || !dialog->ActiveSelf()) return nullptr;
        auto* b = dialog->FindDeepAs<Button>(name);
        return b != nullptr && b->ActiveInHierarchy() && b->IsInteractable() ? b : nullptr;
    };
    // Tested first so that back toggles the exit question: one press opens it through
    // ShowExitDialog, the next presses its cancel button instead of opening it again. Dialogs
    // beneath it stay as they were.
    if (auto* cancel = closeButton(exitGameDialog_, "BtnCancel")) {
        cancel->Press();
        return true;
    }
    if (auto* close = closeButton(updateDialog_, "BtnClose")) {
        close->Press();
        return true;
    }
    if (confirmationDialog_ != nullptr && confirmationDialog_->ActiveSelf()) {
        confirmationDialog_->Hide();  // as its close button and background do: neither answer runs
        return true;
    }
    ShowExitDialog();
    return true;
}

void ApplicationDialogManager::ShowLoader(const std::string& Message) { loaderDialog_->Show(Message); }
// Unlike ShowLoader, this may be called before the layout is bound; there is nothing to hide then.
void ApplicationDialogManager::HideLoader() {
    if (loaderDialog_) loaderDialog_->Hide();
}
void ApplicationDialogManager::ShowDataLoader() { dataLoaderDialog_->Show(); }
void ApplicationDialogManager::HideDataLoader() {
    if (dataLoaderDialog_) dataLoaderDialog_->Hide();
}

// There is a single info dialog node, so a second call goes to the same dialog and does not stack
// another on top.
void ApplicationDialogManager::ShowInfoDialog(const std::string& DialogTital, const std::string& Message,
                                              const std::string& ButtonAction, std::function<void()> OnClickActionButton,
                                              const std::string& IconPath) {
    infoDialog_->Show(DialogTital, Message, ButtonAction, std::move(OnClickActionButton), IconPath);
}
void ApplicationDialogManager::HideInfoDialog() { infoDialog_->Hide(); }

void ApplicationDialogManager::ShowConfirmationDialog(const std::string& DialogTitle, const std::string& Message,
                                                      const std::string& BtnConfirmName,
                                                      const std::string& BtnCancelName,
                                                      std::function<void()> OnConfirmClick,
                                                      std::function<void()> OnCancelClick, TextAlign alignment) {
    confirmationDialog_->Show(DialogTitle, Message, BtnConfirmName, BtnCancelName, std::move(OnConfirmClick),
                              std::move(OnCancelClick), alignment);
}
void ApplicationDialogManager::HideConfirmationDialog() { confirmationDialog_->Hide(); }

void ApplicationDialogManager::ShowUpdateDialog(const UpdateDialogData& updateModel,
                                                std::function<void()> OnCancelUpdate) {
    updateDialog_->Show(updateModel, std::move(OnCancelUpdate));
}

void ApplicationDialogManager::ShowExitDialog() { exitGameDialog_->InitDialog(); }

// Drops the id, so a caller that wants to remove its toast early has to use CreateToast and
// DestroyToast.
void ApplicationDialogManager::ShowToast(const std::string& message, bool isAutoHide) {
    CreateToast(message, isAutoHide);
}

int ApplicationDialogManager::CreateToast(const std::string& message, bool isAutoHide) {
    // One toast on screen: a new one replaces whatever is still up or fading, whoever raised it.
    for (auto& [id, toast] : toasts_)
        if (toast) toast->Destroy();
    // Emptying the map here means it holds at most one entry after each call, the toast just made.
    toasts_.clear();
    // The copy goes beside the template, under the same parent; a template without a parent falls
    // back to this node.
    Node* holder = toastTemplate_->Parent() ? toastTemplate_->Parent() : this;
    auto& copy = static_cast<ToastController&>(holder->AddChild(toastTemplate_->Clone()));
    copy.SetName("ToastCopy");
    copy.Show(message, isAutoHide);
    // Ids count up and are not handed out again. If toast 4 was replaced by toast 5, a late
    // DestroyToast(4) finds no entry and leaves toast 5 on screen.
    const int id = nextToastId_++;
    toasts_[id] = copy.GetHandleAs<ToastController>();
    return id;
}

void ApplicationDialogManager::DestroyToast(int id) {
    auto it = toasts_.find(id);
    if (it == toasts_.end()) return;
    // The handle is empty when the toast has already gone by itself; the entry is erased either
    // way.
    if (it->second) it->second->Destroy();
    toasts_.erase(it);
}

// An entry can outlast its toast until the next CreateToast or DestroyToast, so dead handles and
// toasts already marked destroyed are left out.
std::vector<Handle<ToastController>> ApplicationDialogManager::Toasts() const {
    std::vector<Handle<ToastController>> out;
    for (const auto& [id, toast] : toasts_)
        if (toast && !toast->IsDestroyed()) out.push_back(toast);
    return out;
}

}  // namespace pellino::app
