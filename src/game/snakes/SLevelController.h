#pragma once
// SLevelController: the level table and the board picture of the level in play.
// The table itself is the rules' (it must match the room server's); this object
// shows "GamePlay/SLevels/Level_<n>" in ImgLevel.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "game/snakes/rules/SLevelTable.h"

namespace pellino::engine {
class Image;
}

namespace pellino::snakes {

class SLevelController : public engine::Node {
public:
    explicit SLevelController(std::string name = "SLevelController");
    std::string_view TypeName() const override { return "SLevelController"; }

    engine::Image* ImgLevel = nullptr;

    const std::vector<SLevel>& LevelsInfo() const { return SLevelTable::LevelsInfo(); }
    void SetLevel(int Level);
    // The first level with that number, or nullptr (levels exist for 0..6 only).
    const SLevel* GetLevelInfo(int level) const { return SLevelTable::GetLevelInfo(level); }
    // Shows or hides the board picture.
    void SetActive(bool on);
    static std::string LevelSprite(int level);

    void OnLayoutLoaded(const nlohmann::json&);
    // Binds (or, built in code, makes) the picture.
    void EnsureParts();

protected:
    std::unique_ptr<Node> CloneSelf() const override;
};

}  // namespace pellino::snakes
