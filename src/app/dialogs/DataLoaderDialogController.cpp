/*
 * Shows and hides a loader that carries no text and turns its spinner while it updates. The
 * spinner is optional: a layout without ImgSpinner still works, just without the motion.
 */
#include "app/dialogs/DataLoaderDialogController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"

namespace pellino::app {

using namespace engine;

DataLoaderDialogController::DataLoaderDialogController(std::string name) : Node(std::move(name)) {}

void DataLoaderDialogController::OnLayoutLoaded(const nlohmann::json&) {
    spinner_ = TryBind<Node>(*this, "ImgSpinner");
}

std::unique_ptr<Node> DataLoaderDialogController::CloneSelf() const {
    auto copy = std::make_unique<DataLoaderDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void DataLoaderDialogController::Show() {
    SetActive(true);
    SetAsLastSibling();
}

void DataLoaderDialogController::Hide() {
    if (ActiveInHierarchy()) SetActive(false);
}

void DataLoaderDialogController::Update(float deltaTime) {
    // One full turn per second, wrapped to stay below 360: from 350 degrees, a 0.05 s frame adds
    // 18 and gives 8.
    if (spinner_) spinner_->SetRotation(std::fmod(spinner_->Rotation() + 360.0f * deltaTime, 360.0f));
}

}  // namespace pellino::app
