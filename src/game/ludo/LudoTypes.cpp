#include "game/ludo/LudoTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/ludo/ActionTimeController.h"
#include "game/ludo/Cell.h"
#include "game/ludo/DiceController.h"
#include "game/ludo/DiceNumberMasterPanel.h"
#include "game/ludo/GameController.h"
#include "game/ludo/HomePanel.h"
#include "game/ludo/LGameController.h"
#include "game/ludo/LPlayerController.h"
#include "game/ludo/LPlayerPositionController.h"
#include "game/ludo/Pawn.h"
#include "game/ludo/Rotater.h"

namespace pellino::ludo {

void RegisterLudoTypes(engine::TypeRegistry& r) {
    r.Register<GameController>("GameController");
    r.Register<LGameController>("LGameController");
    r.Register<Cell>("Cell");
    r.Register<HomePanel>("HomePanel");
    r.Register<Pawn>("Pawn");
    r.Register<Rotater>("Rotater");
    r.Register<LPlayerController>("LPlayerController");
    r.Register<LPlayerPositionController>("LPlayerPositionController");
    r.Register<DiceController>("DiceController");
    r.Register<ActionTimeController>("ActionTimeController");
    r.Register<DiceNumberMasterPanel>("DiceNumberMasterPanel");
}

}  // namespace pellino::ludo
