/*
 * Ties type names to the lobby's node classes through the registry, so a renamed string must
 * change wherever it is used.
 */
#include "lobby/LobbyTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "lobby/GamePlayTypeDialogController.h"
#include "lobby/LobbyController.h"

namespace pellino::lobby {

void RegisterLobbyTypes(engine::TypeRegistry& registry) {
    registry.Register<LobbyController>("LobbyController");
    registry.Register<GamePlayTypeDialogController>("GamePlayTypeDialogController");
}

}  // namespace pellino::lobby
