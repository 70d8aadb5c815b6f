/*
 * Shows the board picture of a level by choosing a sprite from the level number. EnsureParts must
 * bind or make the image first, as SetLevel and SetActive do nothing without it.
 */
#include "game/snakes/SLevelController.h"

#include "engine/widgets/Image.h"
#include "game/snakes/board/SBoardGeometry.h"

namespace pellino::snakes {

SLevelController::SLevelController(std::string name) : Node(std::move(name)) {}

void SLevelController::OnLayoutLoaded(const nlohmann::json&) { EnsureParts(); }

void SLevelController::EnsureParts() {
    if (!ImgLevel) ImgLevel = FindAs<engine::Image>("ImgLevel");
    if (ImgLevel) return;
    auto& img = Add<engine::Image>("ImgLevel");
    img.SetSize({SBoardGeometry::PictureSize, SBoardGeometry::PictureSize});
    img.SetRaycastTarget(false);
    // A new picture stays hidden until SetLevel gives it a sprite.
    img.SetActive(false);
    ImgLevel = &img;
}

// Level 3 gives "GamePlay/SLevels/Level_3"; the number is not range-checked here.
std::string SLevelController::LevelSprite(int level) { return "GamePlay/SLevels/Level_" + std::to_string(level); }

void SLevelController::SetLevel(int Level) {
    if (!ImgLevel) return;
    ImgLevel->SetActive(true);
    ImgLevel->SetSprite(LevelSprite(Level));
}

// Switches the image alone, not this node.
void SLevelController::SetActive(bool on) {
    if (ImgLevel) ImgLevel->SetActive(on);
}

std::unique_ptr<engine::Node> SLevelController::CloneSelf() const {
    auto copy = std::make_unique<SLevelController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

}  // namespace pellino::snakes
