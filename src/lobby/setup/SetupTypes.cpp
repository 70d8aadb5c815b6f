/*
 * Makes the two device set-up screens known to a TypeRegistry, each under the same string that its
 * TypeName() returns.
 */
#include "lobby/setup/SetupTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "lobby/setup/PlayOfflineSettingsController.h"
#include "lobby/setup/PlayVsComputerGameSettingsController.h"

namespace pellino::lobby {

void RegisterSetupTypes(engine::TypeRegistry& registry) {
    registry.Register<PlayVsComputerGameSettingsController>("PlayVsComputerGameSettingsController");
    registry.Register<PlayOfflineSettingsController>("PlayOfflineSettingsController");
}

}  // namespace pellino::lobby
