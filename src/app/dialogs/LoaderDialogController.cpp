/*
 * Shows a loader with an optional text and turns its spinner frame by frame. OnLayoutLoaded has to
 * run before Show, which uses the bound text and logo pointers directly. Update needs only
 * spinner_ and does nothing when the layout has none.
 */
#include "app/dialogs/LoaderDialogController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::app {

using namespace engine;

namespace {
constexpr float SpinnerDegreesPerSecond = 300.0f;
}

LoaderDialogController::LoaderDialogController(std::string name) : Node(std::move(name)) {}

void LoaderDialogController::OnLayoutLoaded(const nlohmann::json&) {
    TxtLoading = &Bind<Text>(*this, "TxtLoading");
    TxtLoadingDot = &Bind<Text>(*this, "TxtLoadingDot");
    ImgAppLogo = &Bind<Image>(*this, "ImgAppLogo");
    spinner_ = TryBind<Node>(*this, "ImgSpinner");
}

std::unique_ptr<Node> LoaderDialogController::CloneSelf() const {
    auto copy = std::make_unique<LoaderDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void LoaderDialogController::Show(const std::string& LoadingMessage) {
    SetActive(true);
    SetAsLastSibling();
    // Without a scene manager the scene counts as not being the splash, so the logo is hidden.
    auto* scenes = SceneManager::TryInstance();
    // The splash shows the loader over its own logo; elsewhere the logo would repeat the brand.
    if (!scenes || scenes->ActiveSceneName() != "_Splash") ImgAppLogo->SetActive(false);
    TxtLoading->SetText(LoadingMessage);
    TxtLoading->SetActive(!LoadingMessage.empty());
    TxtLoadingDot->SetActive(false);
}

void LoaderDialogController::Hide() {
    // A late Hide on a loader that is already destroyed does nothing.
    if (IsDestroyed()) return;
    SetActive(false);
}

void LoaderDialogController::Update(float deltaTime) {
    if (!spinner_) return;
    // Scaling by deltaTime keeps the speed independent of the frame rate, and fmod keeps the angle
    // from growing: 350 degrees plus 0.05 s of turning gives 365, stored as 5.
    spinner_->SetRotation(std::fmod(spinner_->Rotation() + SpinnerDegreesPerSecond * deltaTime, 360.0f));
}

}  // namespace pellino::app
