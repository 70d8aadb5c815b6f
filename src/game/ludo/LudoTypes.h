#pragma once
#include "game/ludo/LudoTable.h"
// Registers the Ludo screen's layout types (GameController, LGameController, Cell, HomePanel, Pawn,
// Rotater, LPlayerController, LPlayerPositionController, DiceController, ActionTimeController,
// DiceNumberMasterPanel) with a scene's type registry.
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::ludo {
void RegisterLudoTypes(engine::TypeRegistry& registry);
}
