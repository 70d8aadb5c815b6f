/*
 * Makes the Ludo node types known to a scene's type registry under the names that layouts use for
 * them.
 */
#include "game/ludo/LudoTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/table/TableTypes.h"
#include "game/ludo/ButtonReady.h"
#include "game/ludo/Cell.h"
#include "game/ludo/DiceNumberMasterPanel.h"
#include "game/ludo/HomePanel.h"
#include "game/ludo/LGameController.h"

namespace pellino::ludo {

void RegisterLudoTypes(engine::TypeRegistry& r) {
    // One type stands for the whole shared set, which is registered only if that type is absent.
    if (!r.Has("LPlayerController")) table::RegisterTableTypes(r);
    r.Register<LGameController>("LGameController");
    r.Register<Cell>("Cell");
    r.Register<HomePanel>("HomePanel");
    r.Register<DiceNumberMasterPanel>("DiceNumberMasterPanel");
    r.Register<ButtonReady>("ButtonReady");
}

}  // namespace pellino::ludo
