/*
 * Ties the type names used by the layouts to the C++ classes of the online and private set-up
 * screens, their dialogs and their bet items. Each name is spelled like its class, so renaming a
 * class means changing its string here too.
 */
#include "lobby/online/OnlineSetupTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "lobby/online/ItemBet.h"
#include "lobby/online/JoinPrivateTableDialogController.h"
#include "lobby/online/OnlineGameSettingsController.h"
#include "lobby/online/PrivateGameSettingsController.h"

namespace pellino::lobby {

void RegisterOnlineSetupTypes(engine::TypeRegistry& registry) {
    registry.Register<OnlineGameSettingsController>("OnlineGameSettingsController");
    registry.Register<PrivateGameSettingsController>("PrivateGameSettingsController");
    registry.Register<JoinPrivateTableDialogController>("JoinPrivateTableDialogController");
    registry.Register<PrivateGameCodeDialogController>("PrivateGameCodeDialogController");
    registry.Register<ItemBet>("ItemBet");
    registry.Register<ItemPrivateGameBet>("ItemPrivateGameBet");
}

}  // namespace pellino::lobby
