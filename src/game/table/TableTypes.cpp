/*
 * Ties the layout type names of the table to their C++ classes in the registry handed in. A type's
 * string is the key under which it is found, so renaming one here must go together with the
 * layouts that use it.
 */
#include "game/table/TableTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/table/ActionTimeController.h"
#include "game/table/DiceController.h"
#include "game/table/GameController.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/table/Pawn.h"
#include "game/table/Rotater.h"

namespace pellino::table {

void RegisterTableTypes(engine::TypeRegistry& r) {
    r.Register<GameController>("GameController");
    r.Register<Pawn>("Pawn");
    r.Register<Rotater>("Rotater");
    r.Register<LPlayerController>("LPlayerController");
    r.Register<LPlayerPositionController>("LPlayerPositionController");
    r.Register<DiceController>("DiceController");
    r.Register<ActionTimeController>("ActionTimeController");
}

}  // namespace pellino::table
