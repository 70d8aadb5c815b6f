/*
 * Ties the names used in Snakes and Ladders layouts to their C++ types in the scene's type
 * registry.
 */
#include "game/snakes/SnakesTypes.h"

#include <nlohmann/json.hpp>

#include "engine/scene/TypeRegistry.h"
#include "engine/widgets/WidgetTypes.h"
#include "game/table/TableTypes.h"
#include "game/snakes/LevelTransform.h"
#include "game/snakes/SBoardSizePanel.h"
#include "game/snakes/SCell.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SHomePanel.h"
#include "game/snakes/SLevelController.h"
#include "game/snakes/SPinPositionPanel.h"

namespace pellino::snakes {

// One known name stands for each shared set: if "HorizontalLayoutGroup" or "LPlayerController" is
// already registered, that whole set is left alone, so this can run after another scene has
// registered them.
void RegisterSnakesTypes(engine::TypeRegistry& registry) {
    // The root names widgets and the shared seat types.
    if (!registry.Has("HorizontalLayoutGroup")) engine::RegisterWidgetTypes(registry);
    if (!registry.Has("LPlayerController")) table::RegisterTableTypes(registry);
    registry.Register<SGameController>("SGameController");
    registry.Register<SCell>("SCell");
    registry.Register<SLevelController>("SLevelController");
    registry.Register<LevelTransform>("LevelTransform");
    registry.Register<SPinPositionPanel>("SPinPositionPanel");
    registry.Register<SHomePanel>("SHomePanel");
    registry.Register<SBoardSizePanel>("SBoardSizePanel");
}

}  // namespace pellino::snakes
