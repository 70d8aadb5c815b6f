#pragma once
// The layout types of the online and private-table set-up screens.
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::lobby {

// Registers OnlineGameSettingsController, PrivateGameSettingsController,
// JoinPrivateTableDialogController, PrivateGameCodeDialogController, ItemBet and ItemPrivateGameBet.
void RegisterOnlineSetupTypes(engine::TypeRegistry& registry);

}  // namespace pellino::lobby
