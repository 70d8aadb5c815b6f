#pragma once
// Registers the layout types of the Snakes and Ladders scene ("SGameController",
// "SCell", "SLevelController", "LevelTransform", "SPinPositionPanel",
// "SHomePanel", "SBoardSizePanel") so that the game screen's layout and the
// Snakes prefab can name them.
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::snakes {

void RegisterSnakesTypes(engine::TypeRegistry& registry);

}  // namespace pellino::snakes
