#pragma once
// ApplicationDialogManager: the overlays every screen shares (loader, data loader,
// information, confirmation, exit and update dialogs, toasts). It lives under the
// persistent root, so it survives every scene load and draws above the scenes.
//
// The device's back key outside the game scene opens the exit dialog; in "_Game" the
// key is left to the game. The manager is also the toast host of ApplicationManager:
// ApplicationManager::ShowToast ends in CreateToast here (a fresh copy of the toast
// template beside it).
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/ApplicationManager.h"
#include "app/dialogs/ApplicationUpdateDialogController.h"
#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/Node.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {
class SceneManager;
}

namespace pellino::app {

class LoaderDialogController;
class DataLoaderDialogController;
class InfoDialogController;
class ConfirmationDialogController;
class ExitGameDialogController;
class ToastController;

class ApplicationDialogManager : public engine::Node, public IToastHost {
public:
    // The layout of the manager and its overlays.
    static constexpr std::string_view PrefabPath = "Dialogs/ApplicationDialogManager";

    explicit ApplicationDialogManager(std::string name = "ApplicationDialogManager");
    ~ApplicationDialogManager() override;
    std::string_view TypeName() const override { return "ApplicationDialogManager"; }

    static ApplicationDialogManager& Instance();  // stops loudly when none was created
    static ApplicationDialogManager* TryInstance();
    // Builds the manager from its layout under the persistent root; nullptr when the
    // layout is broken (errors logged).
    static ApplicationDialogManager* Create(engine::SceneManager& scenes);

    void ShowLoader(const std::string& Message);
    void HideLoader();
    void ShowDataLoader();
    void HideDataLoader();
    // IconPath: sprite path of the icon; empty hides it.
    void ShowInfoDialog(const std::string& DialogTital, const std::string& Message, const std::string& ButtonAction,
                        std::function<void()> OnClickActionButton, const std::string& IconPath = {});
    void HideInfoDialog();
    void ShowConfirmationDialog(const std::string& DialogTitle, const std::string& Message,
                                const std::string& BtnConfirmName, const std::string& BtnCancelName,
                                std::function<void()> OnConfirmClick, std::function<void()> OnCancelClick,
                                engine::TextAlign alignment = engine::TextAlign::MiddleCenter);
    void HideConfirmationDialog();
    void ShowUpdateDialog(const UpdateDialogData& updateModel, std::function<void()> OnCancelUpdate);
    void ShowExitDialog();
    // One canvas and no cameras here: nothing to attach.
    void SetDefaultCamera() {}

    // A toast straight from the dialog layer (replaces any toast on screen).
    void ShowToast(const std::string& message, bool isAutoHide);
    // IToastHost
    int CreateToast(const std::string& message, bool isAutoHide) override;
    void DestroyToast(int id) override;
    // Toasts still on screen.
    std::vector<engine::Handle<ToastController>> Toasts() const;

    LoaderDialogController& LoaderDialog() const { return *loaderDialog_; }
    DataLoaderDialogController& DataLoaderDialog() const { return *dataLoaderDialog_; }
    InfoDialogController& InfoDialog() const { return *infoDialog_; }
    ConfirmationDialogController& ConfirmationDialog() const { return *confirmationDialog_; }
    ExitGameDialogController& ExitGameDialog() const { return *exitGameDialog_; }
    ApplicationUpdateDialogController& ApplicationUpdateDialog() const { return *updateDialog_; }
    ToastController& ToastTemplate() const { return *toastTemplate_; }

    // Back key: exit dialog outside the game scene. Returns whether it was used.
    bool OnBackKey();

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    LoaderDialogController* loaderDialog_ = nullptr;
    DataLoaderDialogController* dataLoaderDialog_ = nullptr;
    InfoDialogController* infoDialog_ = nullptr;
    ConfirmationDialogController* confirmationDialog_ = nullptr;
    ExitGameDialogController* exitGameDialog_ = nullptr;
    ApplicationUpdateDialogController* updateDialog_ = nullptr;
    ToastController* toastTemplate_ = nullptr;
    std::map<int, engine::Handle<ToastController>> toasts_;
    int nextToastId_ = 1;
    engine::Engine::ListenerId backKeyListener_ = 0;

    static inline ApplicationDialogManager* instance_ = nullptr;
};

}  // namespace pellino::app
