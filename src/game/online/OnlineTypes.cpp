/*
 * Ties each event layer's layout type name to its class in the given registry, the string being
 * the one TypeName returns.
 */
#include "game/online/OnlineTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/online/LEventController.h"
#include "game/online/SEventController.h"

namespace pellino::online {

void RegisterOnlineTypes(engine::TypeRegistry& r) {
    r.Register<LEventController>("LEventController");
    r.Register<SEventController>("SEventController");
}

}  // namespace pellino::online
